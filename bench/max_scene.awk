# The largest scene the viewer's tables hold, the same on every run: 50,000 points in [0, 10^6]
# and 150,000 segments between random points. Writes the scene file to `scene` and, when given,
# the same segments and points as gnuplot data to `segments` and `points`.
# Usage: awk -v scene=FILE [-v segments=FILE -v points=FILE] -f bench/max_scene.awk
BEGIN {
  srand(1); n = 50000; m = 150000
  print n, m, 0, 0 > scene
  for (i = 1; i <= n; i++) {
    x[i] = int(rand() * 1000001); y[i] = int(rand() * 1000001)
    print x[i], y[i] > scene
    if (points != "") print x[i], y[i] > points
  }
  for (j = 1; j <= m; j++) {
    a = int(rand() * n) + 1; b = int(rand() * n) + 1
    print a, b, int(rand() * 1000) > scene
    if (segments != "") { print x[a], y[a] > segments; print x[b], y[b] > segments; print "" > segments }
  }
}
