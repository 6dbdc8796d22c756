#!/bin/sh
# Guest script of the uhid probe: runs it and hands back its exit code.
/bench/uhid_probe 200
