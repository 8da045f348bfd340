#include "core/xls/bufferpool.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace corvelle::xls {

namespace {

// Three buffers cover one access: the file, its workbook stream, the rebuilt stream.
constexpr std::size_t kKept = 3;
// Buffers smaller than this come cheaply from the allocator's own free lists.
constexpr qsizetype kWorthKeeping = 256 * 1024;

std::mutex& poolMutex()
{
    static std::mutex m;
    return m;
}

std::vector<QByteArray>& pool()
{
    static std::vector<QByteArray> buffers;
    return buffers;
}

} // namespace

QByteArray takeBuffer(qsizetype capacity)
{
    {
        const std::lock_guard lock(poolMutex());
        std::vector<QByteArray>& buffers = pool();
        // The smallest that is large enough.
        auto best = buffers.end();
        for (auto it = buffers.begin(); it != buffers.end(); ++it)
            if (it->capacity() >= capacity && (best == buffers.end() || it->capacity() < best->capacity()))
                best = it;
        if (best != buffers.end()) {
            QByteArray b = std::move(*best);
            buffers.erase(best);
            b.resize(0); // keeps the memory
            return b;
        }
    }
    QByteArray b;
    b.reserve(capacity);
    return b;
}

void giveBackBuffer(QByteArray&& buffer)
{
    if (!buffer.isDetached() || buffer.capacity() < kWorthKeeping)
        return;
    QByteArray kept = std::move(buffer);
    kept.resize(0);
    const std::lock_guard lock(poolMutex());
    std::vector<QByteArray>& buffers = pool();
    buffers.push_back(std::move(kept));
    if (buffers.size() > kKept) {
        // The smallest goes: the larger ones serve every file up to their size.
        const auto smallest = std::min_element(buffers.begin(), buffers.end(), [](const QByteArray& a, const QByteArray& b) {
            return a.capacity() < b.capacity();
        });
        buffers.erase(smallest);
    }
}

QByteArray readWholeFile(QFile& file)
{
    const qint64 left = std::max<qint64>(0, file.size() - file.pos());
    QByteArray bytes = takeBuffer(qsizetype(left + left / 8 + 65536));
    bytes.resize(qsizetype(left));
    qint64 done = 0;
    while (done < left) {
        const qint64 n = file.read(bytes.data() + done, left - done);
        if (n <= 0)
            break;
        done += n;
    }
    bytes.resize(qsizetype(done));
    return bytes;
}

} // namespace corvelle::xls
