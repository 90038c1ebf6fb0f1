# The tests a CTest run skipped, each with the reason it gave (GoogleTest prints it under "Skipped").
# Sourced, not run. Usage: skipped_reasons BUILD_DIR
skipped_reasons() {
    awk '/^[0-9]+\/[0-9]+ Test: /{name=$3; reason=""}
         take {reason=$0; take=0}
         /: Skipped$/{take=1}
         /^\[  SKIPPED \] /{if (name != "") print "  skipped " name ": " (reason == "" ? "(no reason given)" : reason); name=""}' \
        "$1/Testing/Temporary/LastTest.log"
}
