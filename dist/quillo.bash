# bash completion for quillo, qscript, wscript and QuilloAS.
# Options come from each program's --help; after --script (or /SCRIPT) quillo
# offers the script files of the user that --login (or /LOGIN) names, as
# "quillo --list-scripts USER" lists them.

# The user named on the command line so far, if any.
_quillo_login()
{
    local i w
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        case "${w,,}" in
            --login=*) echo "${w#*=}"; return ;;
            --login | /login) echo "${COMP_WORDS[i + 1]}"; return ;;
        esac
    done
}

_quillo()
{
    local cur prev words cword split
    _init_completion -s || return

    case "${prev,,}" in
        --script | /script)
            local user
            user=$(_quillo_login)
            [[ -n $user ]] || return
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$("$1" --list-scripts "$user" 2>/dev/null)" -- "$cur"))
            return
            ;;
        --password-file | --batch | --report | --merge-reports)
            _filedir
            return
            ;;
        --list-scripts | --login | /login | --password | /password | --add-user | --full-name | \
            --home-page | --timeout | --exec | /exec | --param* | /param* | --jobs | --slice)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    fi
}
complete -F _quillo quillo

# qscript and wscript: options, then a script file.
_quillo_script_file()
{
    local cur prev words cword split
    _init_completion -s || return
    case $prev in
        --timeout | --browser-url | --jobs | --slice) return ;;
        --password-file | --out | --batch | --report) _filedir; return ;;
    esac
    $split && return
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        return
    fi
    case $1 in
        *wscript) _filedir '@(vbs|js|jse)' ;;
        *) _filedir ;;
    esac
}
complete -F _quillo_script_file qscript wscript

_quillo_as()
{
    local cur prev words cword
    _init_completion || return
    COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
}
complete -F _quillo_as QuilloAS
