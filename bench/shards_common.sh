# The 400-game event of the shard demonstrations: five fake engines (quick, reproducible
# games decided by score adjudication), a round robin of 40 games per pairing, split into
# four shards. Sourced by shards_parallel.sh and shards_slurm.sh.
runner=$PWD/build/release/gui/tools/tournament_cli/zel-tournament
mover=$PWD/build/release/tests/fake_mover/fake_mover
openings=$PWD/bench/search_openings.epd
shards=4
games=400
event_args() {  # event_args K: the command line of shard K
  echo -engine name=A cmd=$mover arg=edge=200 -engine name=B cmd=$mover arg=edge=100 \
    -engine name=C cmd=$mover -engine name=D cmd=$mover arg=edge=-100 -engine name=E cmd=$mover arg=edge=-200 \
    -each tc=inf depth=1 -games 40 -maxplies 40 -resign movecount=2 score=500 \
    -draw movenumber=1 movecount=2 score=300 -openings file=$openings order=random -srand 400 \
    -name Shards -shard "$1/$shards" -state "$work/shard$1.json" -pgnout "$work/shard$1.pgn" -quiet
}
build_targets() {
  [ -d build/release ] || scripts/build.sh >/dev/null
  cmake --build build/release --target zel-tournament fake_mover >/dev/null
}
