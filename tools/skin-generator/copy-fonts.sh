#!/usr/bin/env bash
# Copies the nine embedded fonts from Debian's free font packages into resources/, under
# the file names the resource table expects, with each package's licence beside them.
# Needs: fonts-roboto-unhinted fonts-inter fonts-manrope fonts-dseg fonts-league-spartan
#        fonts-liberation2
set -euo pipefail
cd "$(dirname "$0")/../.."
out=resources
licences=$out/font-licences
mkdir -p "$licences"

copy() { install -m 644 "$1" "$out/$2"; }

copy /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf "Techovier Black.ttf"
copy /usr/share/fonts/opentype/inter/Inter-Bold.otf                      "Techovier Bold.otf"
copy /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Light.ttf "Techovier Light.ttf"
copy /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Thin.ttf  "Techovier Thin.ttf"
copy /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf "Techovier.ttf"
copy /usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf                "01 Digit.ttf"
copy /usr/share/fonts/opentype/league-spartan/LeagueSpartan-SemiBold.otf "CHUBBYCHOO-SEMIBOLD.OTF"
copy /usr/share/fonts/truetype/manrope/Manrope-SemiBold.ttf              "Vogie-SemiBoldExpanded.ttf"
copy /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf    "basic_sans_serif_7.ttf"

for package in fonts-roboto-unhinted fonts-inter fonts-manrope fonts-dseg fonts-league-spartan fonts-liberation2; do
    install -m 644 "/usr/share/doc/$package/copyright" "$licences/$package.copyright"
done
install -m 644 /usr/share/common-licenses/Apache-2.0 "$licences/Apache-2.0.txt"
