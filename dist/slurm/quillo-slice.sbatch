#!/bin/bash
# One slice of a Quillo batch for each task of a Slurm array job:
#
#   job=$(sbatch --parsable --array=0-3 quillo-slice.sbatch)
#   sbatch --dependency=afterany:$job --wrap \
#       "quillo --merge-reports \"$QUILLO_REPORTS/batch.xml\" \"$QUILLO_REPORTS\"/slice-*.xml"
#
# Task K of N runs the rows of slice K (quillo --slice N takes K from the
# array's SLURM_ARRAY_TASK_ID) and writes $QUILLO_REPORTS/slice-K.xml; the
# second job merges them once every task has ended. sbatch hands the
# submitting shell's environment to the tasks, which read:
#
#   QUILLO_DATA_DIR       the data folder on storage every node mounts (NFSv4 or
#                         another file system with fcntl locks and atomic rename)
#   QUILLO_ROWS           the CSV file of rows (PARAM1..PARAM10 columns)
#   QUILLO_SCRIPT         the script, as --script names it
#   QUILLO_LOGIN          the user the rows run as
#   QUILLO_PASSWORD_FILE  a file of that user's password (mode 0600)
#   QUILLO_REPORTS        the folder the slices' reports go to
#   QUILLO_JOBS           rows at once within a task (default 1; ask for as many
#                         CPUs: sbatch --cpus-per-task)
#   QUILLO                the quillo program (default: quillo on the PATH)
#
# Arguments after the script's name go to quillo as they stand (/EXEC IE,
# --timeout S, /PARAMn for every row).
#SBATCH --job-name=quillo-batch
#SBATCH --output=quillo-batch-%A_%a.out
set -euo pipefail

: "${SLURM_ARRAY_TASK_COUNT:?submit it as an array job: sbatch --array=0-N}"
for name in QUILLO_DATA_DIR QUILLO_ROWS QUILLO_SCRIPT QUILLO_LOGIN QUILLO_PASSWORD_FILE QUILLO_REPORTS; do
    if [ -z "${!name:-}" ]; then
        echo "quillo-slice: $name is not set" >&2
        exit 64
    fi
done
export QUILLO_DATA_DIR
mkdir -p "$QUILLO_REPORTS"
exec "${QUILLO:-quillo}" --headless --login "$QUILLO_LOGIN" --password-file "$QUILLO_PASSWORD_FILE" \
    --script "$QUILLO_SCRIPT" --autoclose --batch "$QUILLO_ROWS" --jobs "${QUILLO_JOBS:-1}" \
    --slice "$SLURM_ARRAY_TASK_COUNT" --report "$QUILLO_REPORTS/slice-$SLURM_ARRAY_TASK_ID.xml" "$@"
