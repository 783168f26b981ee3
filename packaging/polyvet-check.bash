# bash completion for polyvet-check                          -*- shell-script -*-

_polyvet_check()
{
    local cur prev words cword split
    _init_completion -s || return

    local modes="0 1 2 none numbered printf"
    local formats="text gnu json github sarif"
    local severities="error warning"
    local kinds="missing parameters-different untranslated fuzzy plural-forms malformed format-not-simple newlines accelerators header unused-suppression"

    # A value of the option before the word (--mode printf, --mode=printf).
    case $prev in
        -m | --mode)
            COMPREPLY=($(compgen -W "$modes" -- "$cur"))
            return
            ;;
        -f | --format)
            COMPREPLY=($(compgen -W "$formats" -- "$cur"))
            return
            ;;
        --fail-on)
            COMPREPLY=($(compgen -W "$severities" -- "$cur"))
            return
            ;;
        --select | --ignore)
            # A list of kinds: the one after the last comma is completed.
            local done=""
            [[ $cur == *,* ]] && done=${cur%,*},
            COMPREPLY=($(compgen -P "$done" -W "$kinds" -- "${cur##*,}"))
            compopt -o nospace
            return
            ;;
        --original)
            _filedir '@(po|pot)'
            return
            ;;
        --stdin-name | --fail-under | -h | --help | --version)
            return
            ;;
    esac
    $split && return

    # Words before this one: options end at "--"; the first word that is no
    # option is the original, unless --original or --no-original says there
    # is none among them; the others name translations.
    local i ended=false positionals=0
    for ((i = 1; i < cword; i++)); do
        if $ended; then
            ((positionals++))
            continue
        fi
        case ${words[i]} in
            --) ended=true ;;
            -m | --mode | -f | --format | --fail-on | --select | --ignore | --stdin-name | --fail-under) ((i++)) ;;
            --original | --no-original)
                [[ ${words[i]} == --original ]] && ((i++))
                ((positionals++))
                ;;
            -?*) ;;
            *) ((positionals++)) ;;
        esac
    done

    if ! $ended && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-m --mode -f --format= --fail-on= --select= --ignore= --entries --check-accelerators --check-header --original= --no-original --stdin-name= --statistics --fail-under= -h --help --version --" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # The original is a catalogue or a template; a translation is a
    # catalogue or a folder of them.
    if ((positionals == 0)); then
        _filedir '@(po|pot)'
    else
        _filedir po
    fi
} &&
    complete -F _polyvet_check polyvet-check

# ex: filetype=sh
