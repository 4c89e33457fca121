# bash completion for nerika-cli                      -*- shell-script -*-
# Keep it in step with `nerika-cli --help` (the test cli_documentation checks).

_nerika_cli()
{
    local cur prev words cword
    _init_completion || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            list | show | change | undo)
                command=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        --filter | --set | --clear)
            # The attribute letters (read-only, hidden, system, archive), one
            # more at a time to those already typed.
            local letter
            COMPREPLY=()
            for letter in R H S A; do
                [[ ${cur^^} == *$letter* ]] || COMPREPLY+=("$cur$letter")
            done
            compopt -o nospace 2>/dev/null
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W "1 2 4 8 16" -- "$cur"))
            return
            ;;
        --ext)
            COMPREPLY=($(compgen -W "txt exe bmp jpg gif mp3" -- "$cur"))
            return
            ;;
        --copy-to)
            _filedir -d
            return
            ;;
        --journal | --files-from)
            _filedir
            return
            ;;
    esac

    local options common="-q --quiet -v --verbose -j --jobs --no-progress"
    case $command in
        list) options="--ext --filter --exact -r -R --tree --json -0 --null --files-from --help $common" ;;
        show) options="--json -0 --null --files-from --help $common" ;;
        change) options="--ext --filter --exact -r -R --tree --set --clear --no-keep --copy-to -y --yes -n --dry-run --json --journal -0 --null --files-from --help $common" ;;
        undo) options="--last --list --help $common" ;;
        *)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--help -h --version" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "list show change undo" -- "$cur"))
            fi
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options -h" -- "$cur"))
        return
    fi
    # Folders and files: list and change take both.
    _filedir
} &&
    complete -F _nerika_cli nerika-cli
