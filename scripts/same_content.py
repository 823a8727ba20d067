#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Writes one document twice, as texopal source and as Texinfo, for texopal
# html and makeinfo --html to be compared on: a home page linking the first
# chapter, then CHAPTERS chapters of 25 lines, each line a word in another
# colour and two links (to a chapter further on, and to the next but six),
# accented letters, a tab and a rule; every fiftieth chapter a script page
# (a paragraph in Texinfo).
#
# usage: scripts/same_content.py CHAPTERS SOURCE.txo SOURCE.texi
import sys

chapters = int(sys.argv[1])
txo = ["@author L'atelier\n@date 01/01/2027\n",
       ":: Sommaire\n@title Sommaire\n[[Chapitre 0]]\n:: Aide/Help\nAide\n"]
texi = ["\\input texinfo\n@documentencoding UTF-8\n@settitle Document\n",
        "@node Top\n@top Sommaire\n@ref{Chapitre 0}\n\n@menu\n"]
texi += [f"* Chapitre {c}::\n" for c in range(chapters)]
texi.append("@end menu\n\n")
rule = "\u2500" * 11
for c in range(chapters):
    following, later = (c + 1) % chapters, (c + 7) % chapters
    txo.append(f":: Chapitre {c}\n@title Le chapitre {c}\n@next Chapitre {following}\n"
               f"@alias Suite -> Chapitre {following}\n")
    texi.append(f"@node Chapitre {c}\n@chapter Le chapitre {c}\n\n")
    if c % 50 == 49:
        txo.append("@kind script\nCLS 7\nCADRE 2 2 10 40 31 30 31 1 1\nECRIT 3 3 31 Bonjour\n"
                   "TEMPO 18\nBOUTON Sommaire\nfin\n")
        texi.append("Cette page est un script.\n\n")
        continue
    texi.append("@example\n")
    for i in range(25):
        n = (c + i) % chapters
        txo.append(f"@{{white}}Ligne {i}@{{yellow}} : voir [[Chapitre {n}]] ou "
                   f"[[la suite->Chapitre {later}]]\tet l'\u00e9t\u00e9, \u00e0 c\u00f4t\u00e9 ; {rule} fin\n")
        texi.append(f"Ligne {i} : voir @ref{{Chapitre {n}}} ou @ref{{Chapitre {later},,la suite}}"
                    f"\tet l'\u00e9t\u00e9, \u00e0 c\u00f4t\u00e9 ; {rule} fin\n")
    texi.append("@end example\n\n")
texi.append("@bye\n")
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("".join(txo))
with open(sys.argv[3], "w", encoding="utf-8") as out:
    out.write("".join(texi))
