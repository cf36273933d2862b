# Six panels of time per operation against n, log-log: lookups of the last
# key and additions, for integer keys, string keys and string keys with a
# common prefix. Called by
# scripts/plot-performance with `data` and `out` set.
set terminal pngcairo size 1500,900 font ",10" noenhanced
set output out
set datafile separator "\t"
set logscale xy
set xrange [6:5500]
set xtics (8, 64, 512, 4096)
set xlabel "entries n"
set ylabel "ns per operation"
set grid
set key top left
set multiplot layout 2,3 title "Time per operation: Trovik, the limit of its design, std::unordered_map, std::map"

# The n of rows of one kind and operation; other rows are left out.
at(kind, op) = (strcol(1) eq kind && strcol(2) eq op) ? column(3) : NaN

kinds = "int str pfx"
names = "integer string prefixed"
do for [panel = 1:6] {
  place = (panel - 1) % 3 + 1
  kind = word(kinds, place)
  op = panel <= 3 ? "GetValue last" : "SetValue new + DelKey"
  set title sprintf("%s keys: %s", word(names, place), op)
  plot data using (at(kind, op)):4 with linespoints lw 2 pt 7 title "Trovik", \
       data using (at(kind, op)):5 with linespoints lw 1 dt 2 pt 6 title "limit of the design", \
       data using (at(kind, op)):6 with linespoints lw 2 pt 5 title "std::unordered_map", \
       data using (at(kind, op)):7 with linespoints lw 2 pt 9 title "std::map"
}
unset multiplot
