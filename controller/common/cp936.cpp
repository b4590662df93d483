/*
 * Copies the fixed-width char fields of library records to and from QByteArray without splitting a
 * two-byte code page 936 character.
 */
#include "common/cp936.h"

#include <cstring>

namespace talvo {
namespace {

// Bytes 0x81 to 0xFE start a two-byte character.
bool IsCp936LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

} // namespace

QByteArray FieldBytes(const char *field, std::size_t width) {
    if (field == nullptr || width == 0) return {};
    const void *end = std::memchr(field, '\0', width);
    // A field with no NUL within `width` is taken whole.
    std::size_t length = end ? static_cast<std::size_t>(static_cast<const char *>(end) - field) : width;
    return QByteArray(field, static_cast<qsizetype>(length));
}

bool WriteField(char *field, std::size_t width, const QByteArray &bytes) {
    if (field == nullptr || width == 0) return bytes.isEmpty();
    // One byte is kept for the terminating NUL.
    std::size_t room = width - 1;
    std::size_t length = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    while (length < size) {
        std::size_t next = IsCp936LeadByte(static_cast<unsigned char>(bytes[length])) ? 2 : 1;
        // For width 4 and the bytes 'A', 0xB0 0xA1, 'B', room is 3: 'A' gives length 1, the pair
        // gives 3, and 'B' would reach 4, so three bytes are copied and false is returned. A
        // trailing lone lead byte is dropped the same way.
        if (length + next > room || length + next > size) break;
        length += next;
    }
    std::memset(field, 0, width);
    std::memcpy(field, bytes.constData(), length);
    return length == size;
}

} // namespace talvo
