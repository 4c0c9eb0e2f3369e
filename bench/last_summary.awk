# bench/last.sh's table, from its samples (a round, a peer and its microseconds on each line) and
# `order`, the peers' names; run after bench/stats.awk.
{ t[$2, $1] = $3 / 1000; rounds = $1 + 1 }
END {
  count = split(order, peers, " ")
  for (p = 1; p <= count; p++) {
    name = peers[p]
    for (r = 0; r < rounds; r++) {
      time[r + 1] = t[name, r]
      to_floor[r + 1] = t[name, r] / t["floor", r]
      from_iostream[r + 1] = t["iostream", r] / t[name, r]
    }
    m = median(time, rounds); f = median(to_floor, rounds); s = median(from_iostream, rounds)
    printf "  %-9s %7.1f ms [%6.1f, %6.1f]  %5.2f x floor  %5.2f x faster than iostream\n",
           name, m, quantile(time, rounds, 0.25), quantile(time, rounds, 0.75), f, s
    if (name == "last") { last_floor = f; last_speedup = s }
  }
  printf "  targets: last / floor %.2f (at most 1.3: %s), iostream / last %.2f (at least 8: %s)\n",
         last_floor, (last_floor <= 1.3 ? "met" : "NOT met"), last_speedup, (last_speedup >= 8 ? "met" : "NOT met")
}
