#!/usr/bin/env bash
# Opens /bin/ls in `lumo --browse` in a real terminal (a tmux pane), goes to
# the program headers with `:`, and checks the status line against
# readelf's offset of them; searches for "ELF" and the next match, checked
# against grep's offsets; goes to .text with `s` (readelf's offset) and
# shows the tree; then quits with `q`, and in a second run ends
# the viewer with SIGTERM. After each, the shell's prompt must be back with
# echo on (`stty -a`).
#
#   browse_in_tmux.sh LUMO
#
# Exits with 77 (skipped) when tmux or /bin/ls is missing.
set -euo pipefail
unset TMUX  # also when run from inside a tmux session

lumo=$(realpath "$1")
file=/bin/ls

if ! command -v tmux >/dev/null; then
  echo "SKIPPED: tmux is not installed"
  exit 77
fi
if [[ ! -r $file ]]; then
  echo "SKIPPED: $file is missing"
  exit 77
fi

work=$(mktemp -d)
# A private server whose socket lives in this run's own folder.
tmux_() { tmux -S "$work/tmux.sock" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
tmux_ new-session -d -s idle 'exec cat'

# The program headers' offset as readelf gives it (64 in every 64-bit ELF
# file; readelf is the truth when it is there).
phoff=64
if command -v readelf >/dev/null; then
  phoff=$(LC_ALL=C readelf -h "$file" | sed -n 's/.*Start of program headers: *\([0-9]*\).*/\1/p')
fi
phoff_hex=$(printf '0x%x' "$phoff")

# wait_for PATTERN SECONDS: polls the visible pane until a line matches the
# extended regular expression PATTERN, at most SECONDS long.
wait_for() {
  local pattern=$1 deadline=$((SECONDS + $2))
  while ((SECONDS <= deadline)); do
    tmux_ capture-pane -p -t view | grep -qE -- "$pattern" && return 0
    sleep 0.05
  done
  return 1
}

failures=0
fail() {
  echo "FAIL: $*"
  tmux_ capture-pane -p -t view | grep -v "^$" | tail -n 5
  failures=$((failures + 1))
}

# check_shell WHAT: the prompt answers a command again, and echo is on.
check_shell() {
  # Keys typed before the viewer has given the terminal back would be
  # dropped with its input: wait for a fresh prompt first.
  if ! wait_for '^\$ ?$' 30; then
    fail "$1: no prompt after the viewer"
    return
  fi
  tmux_ send-keys -t view 'clear; echo "back-$?"; stty -a' Enter
  if ! wait_for '^back-[0-9]+$' 30; then
    fail "$1: no shell after the viewer"
    return
  fi
  wait_for '(^| )-?echo( |;|$)' 30 || true
  if ! tmux_ capture-pane -p -t view | grep -qE -- '(^| )echo( |;|$)'; then
    fail "$1: echo is off after the viewer"
    return
  fi
  echo "$1: prompt back, echo on"
}

# A plain POSIX shell, as in the interrupt test.
start() {
  tmux_ new-session -d -s view -x 100 -y 30 \
    env -i HOME="$work" PATH=/usr/bin:/bin TERM=screen PS1='$ ' /bin/sh
  # Typed before the shell is up, the command would be echoed ahead of the
  # prompt, and the prompt after the viewer would share that prompt's line.
  wait_for '^\$ ?$' 60 || return 1
  tmux_ send-keys -t view "'$lumo' --browse '$file'" Enter
  # Generous: a loaded machine may take long to start the shell and lumo.
  wait_for '^0x0 \(0\) of [0-9]+' 60
}

if start; then
  # -l: typed as text; tmux reads a bare "0x40" as the key of that code.
  tmux_ send-keys -t view -l ":$phoff_hex"
  tmux_ send-keys -t view Enter
  if wait_for "^$phoff_hex \\($phoff\\) of [0-9]+ " 60; then
    echo "goto: the status line shows $phoff_hex ($phoff)"
  else
    fail "goto: the status line never showed $phoff_hex"
  fi
  # The first "ELF" is the magic at 1; the next, as grep finds it, or the
  # search wraps back to 1 and says so.
  tmux_ send-keys -t view -l "/ELF"
  tmux_ send-keys -t view Enter
  if wait_for '^0x1 \(1\) of [0-9]+' 60; then
    echo "search: /ELF found the magic at 0x1"
  else
    fail "search: /ELF never showed 0x1"
  fi
  next=$(LC_ALL=C grep -obUa ELF "$file" | sed -n 2p | cut -d: -f1)
  tmux_ send-keys -t view n
  if [[ -n $next ]]; then
    expected="^$(printf '0x%x' "$next") \\($next\\) of [0-9]+"
  else
    expected='^0x1 \(1\) of [0-9]+  search wrapped to the start'
  fi
  if wait_for "$expected" 60; then
    echo "search: n went to the next match"
  else
    fail "search: n never showed $expected"
  fi
  # `s .text` goes to readelf's offset of the section, and the path names
  # it; `t` then shows the tree with that section in it (a line that ends
  # in its label, right of the dump).
  text_offset=
  if command -v readelf >/dev/null; then
    text_offset=$(LC_ALL=C readelf -SW "$file" |
      sed -n 's/.*\] \.text  *[A-Z_]*  *[0-9a-f]*  *\([0-9a-f]*\) .*/\1/p')
  fi
  if [[ -n $text_offset ]]; then
    text_offset=$((16#$text_offset))
    tmux_ send-keys -t view -l "s.text"
    tmux_ send-keys -t view Enter
    if wait_for "^$(printf '0x%x' "$text_offset") \\($text_offset\\) of [0-9]+ .*section [0-9]+ \\.text" 60; then
      echo "section: s .text went to readelf's offset, and the path names it"
    else
      fail "section: s .text never showed $(printf '0x%x' "$text_offset")"
    fi
    tmux_ send-keys -t view t
    if wait_for '\|.*[0-9]+ section [0-9]+ \.text *$' 60; then
      echo "tree: t shows .text in the tree"
    else
      fail "tree: t never showed .text"
    fi
  fi
  tmux_ send-keys -t view q
  check_shell quit
else
  fail "quit: the viewer never opened"
fi
tmux_ kill-session -t view 2>/dev/null || true

if start; then
  shell=$(tmux_ display-message -p -t view '#{pane_pid}')
  viewer=$(pgrep -P "$shell" || true)
  if [[ -n $viewer ]]; then
    kill -TERM "$viewer"
    check_shell SIGTERM
  else
    fail "SIGTERM: no viewer process under the pane's shell"
  fi
else
  fail "SIGTERM: the viewer never opened"
fi

((failures == 0))
