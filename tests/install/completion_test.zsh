#!/usr/bin/env zsh
# The zsh completion of tallywick-count, typed into an interactive zsh on a
# pseudo-terminal: each line is followed by a Tab, and what zsh then shows,
# the line completed or a list of candidates, is read back.
# Usage: zsh -f completion_test.zsh COMPLETION-FOLDER
zmodload zsh/zpty || exit 1
folder=${1:A}
failed=0
fail() {
  print -r -- "FAIL $*"
  failed=1
}

work=$(mktemp -d)
trap 'zpty -d shell 2>/dev/null; rm -rf $work' EXIT
touch $work/export.txt $work/notes

zpty -b shell zsh -f -i
zpty -w shell "unsetopt prompt_sp prompt_cr; unset zle_bracketed_paste; PS1='> '; cd ${(q)work}"
zpty -w shell "fpath=(${(q)folder} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell "zstyle ':completion:*' list-prompt ''; LISTMAX=0; COLUMNS=2000; print READY"
zpty -r shell screen '*READY*READY*' || { print -r -- "FAIL zsh does not start"; exit 1 }

# shown LINE: the screen after LINE and a Tab, without terminal controls.
shown() {
  setopt local_options extended_glob
  local screen
  zpty -w -n shell "$1"$'\t'
  zpty -w shell $'\C-u'"print SHOWN"
  zpty -r shell screen '*SHOWN*SHOWN*'
  print -r -- ${screen//$'\e'\[[0-9;?]#[A-Za-z]/}
}

# expect LINE WORD...: each WORD is listed after LINE and a Tab; !WORD is not.
expect() {
  setopt local_options extended_glob
  local line=$1 screen word
  shift
  screen=$(shown $line)
  screen=${screen//$line/}
  for word in $@; do
    if [[ $word == '!'* ]]; then
      [[ $screen == *[[:space:]]${word#!}([[:space:]]|/)* ]] && fail "'$line' offers ${word#!}"
    else
      [[ $screen == *[[:space:]]$word([[:space:]]|/)* ]] || fail "'$line' does not offer $word: $screen"
    fi
  done
}

setopt extended_glob
expect 'tallywick-count --' --days --ids --zone --help --version
expect 'tallywick-count --days x -' - --zone '!--days'
expect 'tallywick-count ' export.txt notes -
expect 'tallywick-count --zone ' Europe America UTC local '!posix' '!right' '!zone.tab' '!Factory'
expect 'tallywick-count --zone America/Argentina/' Buenos_Aires Cordoba
expect 'tallywick-count --days --by ' day week month year
expect 'tallywick-count --merge x ' export.txt notes -
expect 'tallywick-count --days --posts --ids ' export.txt notes
# expect_line LINE COMPLETED: LINE and a Tab make the line COMPLETED.
expect_line() {
  local screen=$(shown $1)
  [[ $screen == *"$2"* ]] || fail "'$1' is not completed to '$2': $screen"
}

expect_line 'tallywick-count --zone Europe/Ams' 'tallywick-count --zone Europe/Amsterdam'
expect_line 'tallywick-count --zone=Europe/Ams' 'tallywick-count --zone=Europe/Amsterdam'
expect_line 'tallywick-count --zo' 'tallywick-count --zone='
expect_line 'tallywick-count --zone Eur' 'tallywick-count --zone Europe/'

(( failed == 0 )) && print "zsh completion checked"
exit $failed
