# The shell tests' checks, sourced by each script before it changes folder:
# `check NAME COMMAND...` counts the command as passed or prints NAME as
# failed; `finish` prints the counts and fails when any check failed.
failures=0
passed=0

check() {
    if "${@:2}"; then
        passed=$((passed + 1))
    else
        echo "FAILED: $1"
        failures=$((failures + 1))
    fi
}

finish() {
    echo "$passed passed, $failures failed"
    test "$failures" -eq 0
}
