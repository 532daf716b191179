#include "core/widgets/cell_label.h"

#include <QHash>

namespace qc {

size_t qHash(const CellLabel::Basis &b, size_t seed = 0)
{
    return qHashMulti(seed, b.text, b.font, b.contents.left(), b.contents.top(), b.contents.right(),
                      b.contents.bottom(), b.margin, b.indent, b.frame, b.alignment, b.wrap);
}

CellLabel::CellLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

CellLabel::Hints CellLabel::hints() const
{
    // A rich text, a picture or a mnemonic is measured by Qt's label itself.
    if (textFormat() != Qt::PlainText || !pixmap().isNull() || movie() || buddy())
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    // The style sheet sets the font and margins the measure depends on.
    ensurePolished();
    Basis basis{text(), font(), contentsMargins(), margin(), indent(), frameWidth(), int(alignment()), wordWrap()};
    if (m_last && m_last->first == basis)
        return m_last->second;
    static QHash<Basis, Hints> shared;
    auto it = shared.constFind(basis);
    if (it == shared.constEnd()) {
        // Bounded: the numbers of a few long tables, not of every text ever shown.
        if (shared.size() > 20000)
            shared.clear();
        it = shared.insert(basis, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
    }
    m_last = {std::move(basis), *it};
    return m_last->second;
}

QSize CellLabel::sizeHint() const
{
    return hints().hint;
}

QSize CellLabel::minimumSizeHint() const
{
    return hints().minimum;
}

} // namespace qc
