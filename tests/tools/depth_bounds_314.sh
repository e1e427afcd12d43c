#!/usr/bin/env bash
# How deeply each construct may nest, against Python 3.14 (tools/conformance/depth_run.sh).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/conformance/depth_run.sh" 14
