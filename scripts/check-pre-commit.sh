#!/usr/bin/env bash
# Runs the repository's pre-commit hook with Debian's pre-commit on a
# scratch repository: a staged cubic function stops the commit, a linear
# one passes.
#   scripts/check-pre-commit.sh BUILD_DIR
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "$1" && pwd)"
if ! command -v pre-commit > /dev/null || ! command -v git > /dev/null; then
    echo "check-pre-commit: pre-commit or git is missing (run scripts/install-deps.sh)" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" PRE_COMMIT_HOME="$work/cache" PATH="$build_dir:$PATH"
mkdir -p "$HOME"
git config --global user.email ci@example.invalid
git config --global user.name ci
git config --global init.defaultBranch main
git config --global --add safe.directory '*'
cd "$work"
git init -q repo
cd repo
printf 'int f(int n) { int s = 0; for (int i = 0; i < n; i++) s++; return s; }\n' > linear.c
printf 'void h(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) for (int k = 0; k < n; k++) n++; }\n' > cubic.c
git add linear.c cubic.c
# try-repo runs the hook as the repository defines it, uncommitted changes
# included.
if pre-commit try-repo "$source_dir" varnel --files linear.c > "$work/pass.txt" 2>&1; then
    :
else
    echo "check-pre-commit: the hook failed on a linear function:" >&2
    cat "$work/pass.txt" >&2
    exit 1
fi
if pre-commit try-repo "$source_dir" varnel --files cubic.c > "$work/fail.txt" 2>&1; then
    echo "check-pre-commit: the hook passed a cubic function:" >&2
    cat "$work/fail.txt" >&2
    exit 1
fi
grep -q "cubic.c:1:6: error: 'h' is O(n^3) \[complexity\]" "$work/fail.txt" || {
    echo "check-pre-commit: the hook did not show the finding:" >&2
    cat "$work/fail.txt" >&2
    exit 1
}
echo "check-pre-commit: the hook stops the cubic function and passes the linear one"
