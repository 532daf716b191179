#include "core/widgets/wrapping_label.h"

namespace qc {

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

WrappingLabel::Basis WrappingLabel::basis() const
{
    return Basis{text(),
                 font(),
                 contentsMargins(),
                 margin(),
                 indent(),
                 int(alignment()),
                 textFormat(),
                 layoutDirection(),
                 wordWrap()};
}

int WrappingLabel::heightForWidth(int width) const
{
    Basis now = basis();
    if (!(now == m_basis)) {
        m_basis = std::move(now);
        m_heights.clear();
    }
    return m_heights.get(width, [this](int w) { return QLabel::heightForWidth(w); });
}

} // namespace qc
