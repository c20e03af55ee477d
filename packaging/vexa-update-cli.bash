# bash completion for vexa-update-cli: its sub-commands, their options, and file names for the
# options that take a file. Installed as bash-completion/completions/vexa-update-cli, so it is
# loaded the first time the command is completed.

# Files for an option's value: those with extension $1 (any file when empty) and folders.
_vexa_update_cli_files() {
  local extension=$1 cur=${COMP_WORDS[COMP_CWORD]}
  if declare -F _filedir >/dev/null; then
    _filedir ${extension:+"$extension"}  # bash-completion's own: quoting, ~, upper case
    return
  fi
  compopt -o filenames 2>/dev/null
  local glob="*" letter i
  if [[ -n $extension ]]; then
    glob="*."
    for ((i = 0; i < ${#extension}; i++)); do
      letter=${extension:i:1}
      glob+="[${letter,,}${letter^^}]"
    done
  fi
  mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X "!$glob" -- "$cur")
}

_vexa_update_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local common="--json -v --verbose --log -h --help --version"
  local commands="connect program recover reset-ip doctor fleet"
  # Options whose value is the next word.
  local valued="--log --mac --device-ip --local-ip --main --channel --boot-timeout --devices"
  valued+=" --jobs --report --wait --boards"

  case $prev in
    --main | --channel) _vexa_update_cli_files bin; return ;;
    --devices) _vexa_update_cli_files csv; return ;;
    --log | --report) _vexa_update_cli_files ""; return ;;
    --local-ip)
      # This host's IPv4 addresses: the local address must be one of them.
      local addresses=""
      command -v ip >/dev/null && addresses=$(ip -o -4 addr show 2>/dev/null |
        while read -r _ _ _ address _; do echo "${address%/*}"; done)
      mapfile -t COMPREPLY < <(compgen -W "$addresses" -- "$cur")
      return
      ;;
    --boards) mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 main" -- "$cur"); return ;;
    --mac | --device-ip | --boot-timeout | --jobs | --wait) COMPREPLY=(); return ;;
  esac

  # The sub-command: the first word that is neither an option nor an option's value (the common
  # options may come before it).
  local command="" i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ " $valued " == *" $word "* ]]; then
      ((i++))
    elif [[ $word != -* ]]; then
      command=$word
      break
    fi
  done

  local options
  case $command in
    "")
      if [[ $cur == -* ]]; then options=$common; else options=$commands; fi
      ;;
    connect) options="--device-ip $common" ;;
    program)
      options="--mac --device-ip --local-ip --main --channel --boot-timeout --boards $common"
      ;;
    recover)
      options="--mac --device-ip --local-ip --main --wait --listen --devices --jobs --report"
      options+=" $common"
      ;;
    reset-ip) options="--mac $common" ;;
    doctor) options="--mac --device-ip --local-ip $common" ;;
    fleet)
      options="--devices --jobs --report --main --channel --local-ip --boot-timeout $common"
      ;;
    *) options="" ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}

complete -F _vexa_update_cli vexa-update-cli
