// Judging a shown text by where the text layout puts its pieces, not by its characters: a piece
// that reads in the wrong place fails although the string holds every character in order.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qc::test {

// The left and right edges of each piece (found one after the other in the text) on one unwrapped
// line laid out in the paragraph direction; Qt::LayoutDirectionAuto takes the direction from the
// text's first strong letter, as a label and a text document do.
inline QList<QPair<double, double>> pieceExtents(const QString &text, const QStringList &pieces,
                                                 Qt::LayoutDirection paragraph, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(paragraph);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<QPair<double, double>> out;
    qsizetype from = 0;
    for (const QString &piece : pieces) {
        const qsizetype at = text.indexOf(piece, from);
        if (at < 0) {
            out.append({std::numeric_limits<double>::quiet_NaN(), 0});
            continue;
        }
        from = at + piece.size();
        double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
        for (const QGlyphRun &run : layout.glyphRuns(int(at), int(piece.size()))) {
            const QRectF r = run.boundingRect();
            left = std::min(left, r.left());
            right = std::max(right, r.right());
        }
        out.append({left, right});
    }
    return out;
}

// Whether pieces whose edges are `extents`, given in the order they are read, stand one after the
// other from the right (rightToLeft) or from the left; a piece without edges is not shown.
inline ::testing::AssertionResult followOneAnother(const QString &text, const QStringList &pieces,
                                                   const QList<QPair<double, double>> &extents, bool rightToLeft)
{
    QString where;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        where += QStringLiteral(" %1@[%2,%3]").arg(pieces[i]).arg(extents[i].first, 0, 'f', 0).arg(extents[i].second, 0, 'f', 0);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (std::isnan(extents[i].first) || extents[i].first > extents[i].second)
            return ::testing::AssertionFailure() << "piece not shown: " << pieces[i].toStdString() << " in "
                                                 << text.toStdString();
    constexpr double slack = 0.5;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const auto &a = extents[i];
        const auto &b = extents[i + 1];
        const bool ok = rightToLeft ? b.second <= a.first + slack : b.first >= a.second - slack;
        if (!ok)
            return ::testing::AssertionFailure() << "«" << pieces[i + 1].toStdString() << "» does not follow «"
                                                 << pieces[i].toStdString() << "» " << (rightToLeft ? "to the left" : "to the right")
                                                 << ":" << where.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Whether the pieces, given in the order they are read, stand one after the other from the right
// (rightToLeft) or from the left on the line.
inline ::testing::AssertionResult readsInOrder(const QString &text, const QStringList &pieces, bool rightToLeft,
                                               Qt::LayoutDirection paragraph, const QFont &font = QFont())
{
    return followOneAnother(text, pieces, pieceExtents(text, pieces, paragraph, font), rightToLeft);
}

// The pieces of a text in the order they are read, for a text shown by the program's one rule: a
// text with a Persian letter word by word, one without as one piece.
inline QStringList readingPieces(const QString &text)
{
    const bool persian = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) && c.category() != QChar::Other_Format;
    });
    if (!persian)
        return {text};
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Whether a line joined from parts reads right to left, each part whole in its own direction:
// the parts follow one another from the right with the separator between them, and the words of
// a part with a Persian letter follow one another from the right too.
inline ::testing::AssertionResult readsAsJoinedParts(const QString &shown, const QStringList &parts, const QString &separator,
                                                     const QFont &font = QFont())
{
    QStringList pieces;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            pieces << separator;
        pieces += readingPieces(parts[i]);
    }
    return readsInOrder(shown, pieces, true, Qt::LayoutDirectionAuto, font);
}

// Long names to be cut with "…": one Latin, one Persian, one Persian that begins with a Latin word,
// each with the word it begins with and the direction it reads in.
struct CutNameCase {
    QString name;
    QString firstWord;
    bool rightToLeft;
};
inline QList<CutNameCase> cutNameCases()
{
    return {
        {QString(QStringLiteral("Lipid Control Level 2 - Assayed Chemistry Serum ")).repeated(5).left(200),
         QStringLiteral("Lipid"), false},
        {QString(QStringLiteral("کنترل سرم انسانی سطح دو ")).repeated(9).left(200), QStringLiteral("کنترل"), true},
        {QStringLiteral("HDL ") + QString(QStringLiteral("کلسترول سرم انسانی ")).repeated(11).left(196),
         QStringLiteral("HDL"), true},
    };
}

} // namespace qc::test
