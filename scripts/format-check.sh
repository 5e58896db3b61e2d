#!/usr/bin/env bash
# Checks that every C++ source and header of the repository is formatted as
# the root .clang-format says (clang-format 14, Debian's): lists the files
# that differ and fails; `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
differ=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done
if [ ${#differ[@]} -gt 0 ]; then
    if [ ${#differ[@]} -eq 1 ]; then
        echo "Formatação: 1 arquivo difere do .clang-format (clang-format -i ARQUIVO):"
    else
        echo "Formatação: ${#differ[@]} arquivos diferem do .clang-format (clang-format -i ARQUIVO):"
    fi
    printf '  %s\n' "${differ[@]}"
    exit 1
fi
echo "Formatação conferida: ${#files[@]} arquivos como o .clang-format diz."
