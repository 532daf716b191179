// The dialog of one saved hematology worksheet: a line per parameter (name, values, passed or
// not) and the analysis of its advice; one button closes it.
#pragma once

#include <QCoroTask>
#include <QString>

#include <vector>

class QWidget;

namespace qc {

// One line of the worksheet dialog: a parameter, its value line and whether it passed. A
// parameter the sheet had no data for has neither figures nor a verdict.
struct HemaSheetLine {
    QString name;
    QString values;
    bool pass = false;
    bool hasData = true;
    // Too few values for a valid result: that is its verdict, not pass.
    bool notValid = false;
    bool operator==(const HemaSheetLine &) const = default;
};

QCoro::Task<> showHemaSheetDialog(QWidget *parent, QString title, std::vector<HemaSheetLine> lines, QString analysis);

} // namespace qc
