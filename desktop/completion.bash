# bash completion for the VANTO picture suite: vnt2png, pc98, pc98-monitor and the DOS
# programs. Picture names are completed from *.vnt in any letter case (and directories).
# Installed once under each program's name, where bash-completion loads it on first use.

# COMPREPLY: the directories and the files whose names end in .EXT (any letter case)
# that begin with $1; $2 is EXT.
_vanto_files() {
  local cur=$1 extension=$2 pattern='' letter i
  for ((i = 0; i < ${#extension}; i++)); do
    letter=${extension:i:1}
    pattern+="[${letter,,}${letter^^}]"
  done
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "!*.$pattern" -- "$cur"))
  compopt -o filenames 2>/dev/null
  return 0
}

# COMPREPLY: the words of $2 that begin with $1.
_vanto_words() {
  local IFS=$' \t\n'
  COMPREPLY=($(compgen -W "$2" -- "$1"))
}

_vanto_vnt2png() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    -o | --output-dir)
      local IFS=$'\n'
      COMPREPLY=($(compgen -d -- "$cur"))
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --output) _vanto_files "$cur" png && return 0 ;;
    -j | --jobs) _vanto_words "$cur" "auto 0 1 2 4 8" && return 0 ;;
    -s | --size) _vanto_words "$cur" "64 128 256 512" && return 0 ;;
  esac
  if [[ $cur == -* ]]; then
    _vanto_words "$cur" "--output-dir --output --recursive --as-shown --size --jobs --update
      --force --verbose --quiet --help --version"
  else
    _vanto_files "$cur" vnt
  fi
}

_vanto_pc98() {
  local cur=${COMP_WORDS[COMP_CWORD]} command=${COMP_WORDS[1]}
  if ((COMP_CWORD == 1)); then
    _vanto_words "$cur" "shot text load reset monitor printout dir --help --version"
    return 0
  fi
  local operand=$((COMP_CWORD - 1))
  case $command in
    shot) [[ $cur == -* ]] && _vanto_words "$cur" "--with-text --help" ||
      _vanto_files "$cur" png ;;
    load) _vanto_files "$cur" png ;;
    printout) ((operand == 1)) && _vanto_files "$cur" prn || _vanto_files "$cur" png ;;
    monitor) _vanto_pc98_monitor ;;
    *) _vanto_words "$cur" "--help" ;;
  esac
}

_vanto_pc98_monitor() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    --machine)
      local IFS=$'\n'
      COMPREPLY=($(compgen -f -- "$cur"))
      compopt -o filenames 2>/dev/null
      ;;
    --shot-with-text) _vanto_files "$cur" png ;;
    *) _vanto_words "$cur" "--machine --shot-with-text --help --version" ;;
  esac
}

# view16, prnout, voxim16, voximv3, voxiw: a picture (the first word only for the viewers
# the menu starts; their options after it).
_vanto_picture() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  if [[ $cur == -* ]]; then
    case ${COMP_WORDS[0]##*/} in
      voxim16 | voximv3) _vanto_words "$cur" "-k -m -f --help --version" ;;
      *) _vanto_words "$cur" "--help --version" ;;
    esac
  else
    _vanto_files "$cur" vnt
  fi
}

_vanto_somba() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  [[ $cur == -* ]] && _vanto_words "$cur" "--help --version" || _vanto_files "$cur" rgb
}

_vanto_options_only() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  case ${COMP_WORDS[0]##*/} in
    vntmenu) _vanto_words "$cur" "-h -v -8 -m -f --help --version" ;;
    *) _vanto_words "$cur" "--help --version" ;;
  esac
}

complete -F _vanto_vnt2png vnt2png
complete -F _vanto_pc98 pc98
complete -F _vanto_pc98_monitor pc98-monitor
complete -F _vanto_picture view16 prnout voxim16 voximv3 voxiw
complete -F _vanto_somba somba
complete -F _vanto_options_only vntmenu dithramp fillramp pc98-command
