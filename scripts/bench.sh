#!/usr/bin/env bash
# Runs every benchmark of the suite on Linux (build/) and the same
# benchmark's .exe of the Windows build (build-windows/) under Wine, with the
# same arguments, and prints one table: benchmark, figure, Linux, Wine and
# their ratio (Wine / Linux). The window benchmarks run on Qt's offscreen
# platform on both sides (under Wine in the prefix of scripts/windows/test.sh,
# on a virtual X server). A peer program a benchmark starts (dd, unix2dos,
# python3) is found on Linux only: its figures show "—" under Wine; the
# duvtool a benchmark starts is the one of its own build (duvtool.exe under
# Wine).
#
#   scripts/bench.sh [--full] [--only NAME[,NAME...]] [--keep] [--table]
#
#   --full   the sizes the benchmarks use by default (500 MB, 1,000,000 lines
#            or rows, 5,000 folders...: the whole run takes far longer);
#            without it, sizes that keep the whole run within a few minutes
#   --only   these benchmarks alone (crlf, viewer, repair, repair_window,
#            tablefile, tableui, inventario)
#   --keep   keeps the benchmarks' folder (the files they wrote)
#   --table  runs nothing: the table of the last run's outputs again
#
# Both builds must exist (cmake --build build; scripts/windows/build.sh).
# The benchmarks' files go to one folder inside build-windows/, so that both
# sides write to the same disk; each benchmark's whole output is kept in
# build-windows/bench-output/. Not part of any test run.
set -euo pipefail
cd "$(dirname "$0")/.."

full=false
keep=false
again=false
only=
while [ $# -gt 0 ]; do
    case $1 in
        --full) full=true ;;
        --keep) keep=true ;;
        --table) again=true ;;
        --only) only=${2:?--only precisa de nomes}; shift ;;
        *) echo "Uso: scripts/bench.sh [--full] [--only NOME[,NOME...]] [--keep] [--table]" >&2
           exit 2 ;;
    esac
    shift
done

linux=build
windows=build-windows
[ -x "$windows/wine-run" ] ||
    { echo "Falta a build para Windows em $windows (rode scripts/windows/build.sh)." >&2; exit 1; }
[ -d "$linux" ] ||
    { echo "Falta a build em $linux (cmake --build build)." >&2; exit 1; }

# name, program (path inside a build, without .exe), arguments (modest, full);
# WORK in the arguments is the benchmark's own folder on each side.
benchmarks=(
    "crlf|crlf/bench/crlf_bench|100 WORK|500 WORK"
    "viewer|viewer/bench/viewer_bench|200000 WORK|1000000 WORK"
    "repair|repair/bench/repair_bench|5000 WORK/DUV|5000 WORK/DUV"
    "repair_window|repair/bench/repair_window_bench|2000 WORK/DUV|5000 WORK/DUV"
    "tablefile|tablefile/bench/tablefile_bench|200000 WORK|1000000 WORK"
    "tableui|tableui/bench/tableui_bench|200000|1000000"
    "inventario|inventario/bench/inventario_bench|10000 --gerar-items 100000 --import-items 10000 --import-rows 200000|"
)

chosen=()
for entry in "${benchmarks[@]}"; do
    name=${entry%%|*}
    if [ -z "$only" ] || [[ ",$only," == *",$name,"* ]]; then
        chosen+=("$entry")
    fi
done
[ ${#chosen[@]} -gt 0 ] || { echo "Nenhum benchmark com o nome $only." >&2; exit 2; }

output=$windows/bench-output
work=$(mktemp -d "$PWD/$windows/bench-work.XXXXXX")
$keep || trap 'rm -rf "$work"' EXIT

run() {
    for entry in "${chosen[@]}"; do
        IFS='|' read -r name program _ <<<"$entry"
        [ -x "$linux/$program" ] || { echo "Falta $linux/$program (cmake --build build)." >&2; exit 1; }
        [ -f "$windows/$program.exe" ] ||
            { echo "Falta $windows/$program.exe (scripts/windows/build.sh)." >&2; exit 1; }
    done

    rm -rf "$output"
    mkdir -p "$output"

    # The arguments of one benchmark on one side: WORK replaced by that side's
    # folder, a Windows path (Z: is the Linux root) under Wine.
    arguments() { # entry side folder
        local entry=$1 folder=$3 modest wide args
        IFS='|' read -r _ _ modest wide <<<"$entry"
        if $full; then args=$wide; else args=$modest; fi
        echo "${args//WORK/$folder}"
    }

    echo "Benchmarks em Linux ($linux) e sob o Wine ($windows); tamanhos: $($full && echo completos || echo modestos)"

    # Linux: the window benchmarks on the offscreen platform, as under Wine;
    # temporary files on the same disk as Wine's.
    for entry in "${chosen[@]}"; do
        IFS='|' read -r name program _ <<<"$entry"
        folder=$work/linux/$name
        mkdir -p "$folder"
        read -r -a args <<<"$(arguments "$entry" linux "$folder")"
        echo "Linux: $name ${args[*]}"
        start=$SECONDS
        QT_QPA_PLATFORM=offscreen TMPDIR=$folder "$linux/$program" "${args[@]}" \
            >"$output/$name.linux.txt" 2>"$output/$name.linux.err" ||
            echo "  FALHOU em Linux (saída: $output/$name.linux.err)"
        echo "  $((SECONDS - start)) s"
    done

    # Wine: one Wine server for the whole run, its background programs started
    # first (as scripts/windows/test.sh does), on a virtual X server.
    export WINEPREFIX=$PWD/$windows/wine-prefix
    wine_list=$work/wine-list
    for entry in "${chosen[@]}"; do
        IFS='|' read -r name program _ <<<"$entry"
        folder=$work/wine/$name
        mkdir -p "$folder"
        echo "$name|$program|$(arguments "$entry" wine "Z:$folder")"
    done >"$wine_list"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        windows=$1 output=$2 list=$3
        /usr/lib/wine/wineserver -p
        "$windows/wine-run" wineboot </dev/null >/dev/null 2>&1
        while IFS="|" read -r name program args; do
            read -r -a argv <<<"$args"
            echo "Wine: $name ${argv[*]}"
            start=$SECONDS
            "$windows/wine-run" "$windows/$program.exe" "${argv[@]}" </dev/null \
                >"$output/$name.wine.txt" 2>"$output/$name.wine.err" ||
                echo "  FALHOU sob o Wine (saída: $output/$name.wine.err)"
            echo "  $((SECONDS - start)) s"
        done <"$list"
        /usr/lib/wine/wineserver -k' _ "$windows" "$output" "$wine_list"
}

if $again; then
    [ -d "$output" ] || { echo "Nenhuma saída em $output: rode scripts/bench.sh antes." >&2; exit 1; }
else
    run
fi

# The figures of one output: each line "label  NUMBER UNIT ..." (units s, ms,
# us, MB and x) gives its first figure under its label and every other
# figure of the line under the label and the words beside that figure. A
# label seen again is numbered. Lines before "Best of" (the rounds of
# crlf_bench) and the goals are left out.
figures() { # file
    tr -d '\r' <"$1" | awk '
        BEGIN { pattern = "[0-9]+(\\.[0-9]+)? ?(ms|us|s|MB|x)([ ,;:)]|$)"; skip = 0 }
        /^Round [0-9]/ { skip = 1 }
        /^Best of/ { skip = 0; next }
        skip || /^ *Goals/ { next }
        function clean(text) {
            gsub(/[ \t]+/, " ", text)
            sub(/^[ :=,;(]+/, "", text)
            sub(/[ :=,;(]+$/, "", text)
            return text
        }
        {
            line = $0; rest = line; offset = 0; count = 0; main = ""
            while (match(rest, pattern)) {
                start = offset + RSTART
                figure = substr(line, start, RLENGTH)
                sub(/[ ,;:)]$/, "", figure)
                before = substr(line, 1, start - 1)
                previous = start > 1 ? substr(line, start - 1, 1) : " "
                offset += RSTART + RLENGTH - 1
                rest = substr(line, offset + 1)
                if (previous ~ /[0-9A-Za-z.]/)
                    continue
                value = figure; unit = figure
                sub(/ ?(ms|us|s|MB|x)$/, "", value)
                sub(/^[0-9.]+ ?/, "", unit)
                if (main == "") {
                    # The label ends with a colon or a run of blanks; a figure
                    # before that belongs to the label (unless none follows).
                    # So does one inside parentheses, when a figure follows.
                    head = before; sub(/^ +/, "", head)
                    if (head !~ /:|  / && rest ~ pattern && rest ~ /: |   /)
                        continue
                    opened = gsub(/\(/, "(", head) - gsub(/\)/, ")", head)
                    if (opened > 0 && rest ~ pattern)
                        continue
                    main = clean(before)
                    if (main == "")
                        main = "(sem nome)"
                    label = main
                    lastEnd = offset
                } else {
                    # The words before the figure since the last figure or
                    # punctuation (a rate in MB/s is no figure); without
                    # any, the words after it, under the figure before.
                    near = substr(line, lastEnd + 1, start - lastEnd - 1)
                    sub(/.*[,;(]/, "", near)
                    sub(/.*MB\/s/, "", near)
                    near = clean(near)
                    if (near != "") {
                        label = main " / " near
                    } else {
                        near = rest
                        sub(/[,;()].*/, "", near)
                        label = label " / " clean(near)
                    }
                    lastEnd = offset
                }
                key = label
                if (++seen[key] > 1)
                    key = key " (" seen[key] ")"
                print key "\t" value "\t" unit
            }
        }'
}

# The table: every figure of Linux in its order, then those of Wine alone.
table=$output/table.txt
{
    printf '%s\t%s\t%s\t%s\t%s\n' benchmark figura Linux Wine "Wine/Linux"
    for entry in "${chosen[@]}"; do
        name=${entry%%|*}
        figures "$output/$name.linux.txt" >"$work/$name.linux.fig" 2>/dev/null || true
        figures "$output/$name.wine.txt" >"$work/$name.wine.fig" 2>/dev/null || true
        awk -F'\t' -v name="$name" '
            { side = FILENAME == ARGV[1] ? 1 : 2 }
            side == 1 { if (!($1 in linux)) order[++n] = $1; linux[$1] = $2; lunit[$1] = $3 }
            side == 2 { if (!($1 in linux) && !($1 in wine)) extra[++m] = $1; wine[$1] = $2; wunit[$1] = $3 }
            function shown(value, unit) { return value == "" ? "—" : value " " unit }
            function row(label,   l, w, ratio) {
                l = linux[label]; w = wine[label]; ratio = "—"
                if (l != "" && w != "" && lunit[label] == wunit[label] && l + 0 > 0)
                    ratio = sprintf("%.2f", w / l)
                printf "%s\t%s\t%s\t%s\t%s\n", name, label, shown(l, lunit[label]), shown(w, wunit[label]), ratio
            }
            END {
                for (i = 1; i <= n; i++) row(order[i])
                for (i = 1; i <= m; i++) row(extra[i])
            }' "$work/$name.linux.fig" "$work/$name.wine.fig"
    done
} >"$table"

echo
column -t -s "$(printf '\t')" "$table"
echo
echo "Tabela em $table; a saída de cada benchmark em $output."
