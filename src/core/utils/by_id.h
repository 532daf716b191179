// Finding a record again by its id in a freshly read list.
#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace qc {

template <typename T>
std::optional<T> findById(const std::vector<T> &list, qint64 id)
{
    for (const T &item : list)
        if (item.id == id)
            return item;
    return std::nullopt;
}

} // namespace qc
