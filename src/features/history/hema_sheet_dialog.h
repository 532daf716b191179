// The dialog of one saved hematology worksheet: a line per parameter (name, values, passed or
// not) and the analysis of its advice; one button closes it.
#pragma once

#include "features/history/history_page_state.h"

#include <QCoroTask>

namespace qc {

QCoro::Task<> showHemaSheetDialog(QWidget *parent, QString title, std::vector<HemaSheetLine> lines, QString analysis);

} // namespace qc
