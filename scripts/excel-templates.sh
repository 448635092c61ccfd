#!/usr/bin/env bash
# Writes the Excel templates of the quotation's output, their guide and the default
# excel.ini into templates/ExcelTemplate, and the tax-refund tables into templates/xls (tools/exceltemplates/make_excel_templates.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target make_excel_templates
./build/tools/make_excel_templates templates/ExcelTemplate templates/xls
