#!/bin/sh
# The launcher of a layer's link check: runs the link and, when it fails, names the rule that the
# undefined references above break. Arguments: the library, its folders (commas between them), then
# the link command.
library=$1
folders=$2
shift 2
"$@" && exit 0
echo "$library breaks the layer rule: a layer calls only its own folder and the layers below it" \
     "that it links (here $(echo "$folders" | sed 's/,/, /g')); the references above reach outside them." >&2
exit 1
