# Sourced by the compare-*.sh scripts: the benchmark trees they share.

# ensure_tree GENERATOR TREES FILES: makes TREES/FILES with GENERATOR unless a
# whole one is there already (the mark TREES/FILES.complete lies beside it, as
# change_scaling_benchmark, which uses the same trees, keeps it).
ensure_tree() {
  local generator=$1 trees=$2 files=$3
  local tree=$trees/$files
  if [ ! -e "$trees/$files.complete" ] || [ ! -d "$tree" ]; then
    rm -rf "$tree"
    mkdir -p "$tree"
    echo "building the tree of $files files in $tree" >&2
    "$generator" "$tree" "$files"
    touch "$trees/$files.complete"
  fi
}
