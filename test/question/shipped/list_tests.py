"""Prints the id of every test in the named modules, one a line, so that the
build registers each as a test of its own."""

import sys
import unittest


def ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from ids(test)
        else:
            yield test.id()


if __name__ == "__main__":
    for module in sys.argv[1:]:
        for test_id in ids(unittest.defaultTestLoader.loadTestsFromName(module)):
            print(test_id)
