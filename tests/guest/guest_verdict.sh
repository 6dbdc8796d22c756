# shellcheck shell=bash
# Sourced by the guest suites: what the console of a guest run says. SCRIPT
# is the name that the guest's check script reports under (e2e, wine-e2e).

# shellcheck disable=SC2034  # the variables are for the scripts that source this

# guest_figures CONSOLE SCRIPT: sets `checks` (the count when the script
# passed, else empty) and the figures `boot`, `run` and `load` (empty when
# the console lacks them).
guest_figures() {
  local console=$1 script=$2 verdict
  verdict=$(grep '^guest: ' "$console" | tail -n 1)
  checks=$(sed -n "s/^guest| $script: PASS \([0-9]*\) checks\$/\1/p" "$console")
  boot=$(sed -n 's/^guest: .* boot \([0-9.]*\) s, run .*/\1/p' <<<"$verdict")
  run=$(sed -n 's/^guest: .* run \([0-9.]*\) s.*/\1/p' <<<"$verdict")
  load=$(sed -n 's/^guest| check load: ok in \([0-9.]*\) s.*/\1/p' "$console")
}

# guest_failure CONSOLE SCRIPT: sets `why`: the failed checks, or else why
# the guest gave no verdict of its own, after the console's end for that case.
guest_failure() {
  local console=$1 script=$2 verdict failed summary
  verdict=$(grep '^guest: ' "$console" | tail -n 1)
  failed=$(sed -n 's/^guest| check \([^:]*\): FAIL.*/\1/p' "$console" | tr '\n' ' ')
  summary=$(sed -n "s/^guest| $script: FAIL //p" "$console")
  if [[ -n $summary ]]; then
    why="$summary${failed:+ (${failed% })}"
  else
    why=${verdict#guest: FAIL }
    why=${why:-no result from run_guest.sh}
    tail -n 30 "$console" | sed 's/^/  console: /'
  fi
}
