# The benchmarks' one way to sum up times. quantile(list, n, q): the value at fraction q of the
# way through list[1..n] in order, between the two nearest ranks; median(list, n) is q = 1/2, the
# middle value, or the mean of the two middle ones for an even count.
# Run with -v lines=1 it prints the median of its input's numbers, one a line.
function quantile(list, n, q,   v, i, j, t, at, low) {
  for (i = 1; i <= n; i++) v[i] = list[i]
  for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  at = (n - 1) * q + 1
  low = int(at)
  return low < n ? v[low] + (at - low) * (v[low + 1] - v[low]) : v[n]
}
function median(list, n) { return quantile(list, n, 0.5) }
lines { values[++count] = $1 }
END { if (lines) print median(values, count) }
