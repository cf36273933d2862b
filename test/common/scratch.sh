# Sourced by the test scripts: a scratch directory of their own, $work,
# removed however the script ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
