# fish completion for nerika-cli. Keep it in step with `nerika-cli --help`
# (the test cli_documentation checks).

set -l commands list show change undo
function __nerika_cli_letters
    printf '%s\n' R\tread-only H\thidden S\tsystem A\tarchive
end

complete -c nerika-cli -f
complete -c nerika-cli -n "not __fish_seen_subcommand_from $commands" -a list -d 'print the files of FOLDER that pass the filter'
complete -c nerika-cli -n "not __fish_seen_subcommand_from $commands" -a show -d 'print the attributes of each FILE'
complete -c nerika-cli -n "not __fish_seen_subcommand_from $commands" -a change -d 'change the attributes of the files of FOLDER'
complete -c nerika-cli -n "not __fish_seen_subcommand_from $commands" -a undo -d 'put the files of a change journal back'
complete -c nerika-cli -s h -l help -d 'print the help and exit'
complete -c nerika-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'print the name and version and exit'

# The filter of list and change.
complete -c nerika-cli -n "__fish_seen_subcommand_from list change" -l ext -x -a 'txt exe bmp jpg gif mp3' -d 'only files with this extension'
complete -c nerika-cli -n "__fish_seen_subcommand_from list change" -l filter -x -a '(__nerika_cli_letters)' -d 'files with at least one of these attributes'
complete -c nerika-cli -n "__fish_seen_subcommand_from list change" -l exact -d 'exact match for --filter'
complete -c nerika-cli -n "__fish_seen_subcommand_from list change" -s r -s R -l tree -d 'the whole tree below each folder'

complete -c nerika-cli -n "__fish_seen_subcommand_from list show change" -l json -d 'one JSON object a line'
complete -c nerika-cli -n "__fish_seen_subcommand_from list show change" -s 0 -l null -d 'NUL-separated paths'
complete -c nerika-cli -n "__fish_seen_subcommand_from list show change" -l files-from -r -F -d 'more paths, read from FILE (- for standard input)'

complete -c nerika-cli -n "__fish_seen_subcommand_from change" -l set -x -a '(__nerika_cli_letters)' -d 'attributes to set'
complete -c nerika-cli -n "__fish_seen_subcommand_from change" -l clear -x -a '(__nerika_cli_letters)' -d 'attributes to clear'
complete -c nerika-cli -n "__fish_seen_subcommand_from change" -l no-keep -d 'clear every attribute that --set does not name'
complete -c nerika-cli -n "__fish_seen_subcommand_from change" -l copy-to -x -a '(__fish_complete_directories)' -d 'copy FOLDER into DEST/NAME and change the copies'
complete -c nerika-cli -n "__fish_seen_subcommand_from change" -s y -l yes -d 'change without asking'
complete -c nerika-cli -n "__fish_seen_subcommand_from change" -s n -l dry-run -d 'change nothing, print what each file would become'
complete -c nerika-cli -n "__fish_seen_subcommand_from change" -l journal -r -F -d "append each file's state to FILE"
complete -c nerika-cli -n "__fish_seen_subcommand_from undo" -l last -d 'put back the newest run kept that has not been undone'
complete -c nerika-cli -n "__fish_seen_subcommand_from undo" -l list -d 'list the runs kept'

# What every command takes.
complete -c nerika-cli -n "__fish_seen_subcommand_from $commands" -s q -l quiet -d 'only failures, and the summary when something failed'
complete -c nerika-cli -n "__fish_seen_subcommand_from $commands" -s v -l verbose -d 'each file as it is changed'
complete -c nerika-cli -n "__fish_seen_subcommand_from $commands" -s j -l jobs -x -a '1 2 4 8 16' -d 'N threads at once'
complete -c nerika-cli -n "__fish_seen_subcommand_from $commands" -l no-progress -d 'no progress line'

# Folders and files: list and change take both, show files, undo a journal.
complete -c nerika-cli -n "__fish_seen_subcommand_from list show change undo" -F
