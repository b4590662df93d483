// The program's code page 936 conversions with the Windows API
// (MultiByteToWideChar, WideCharToMultiByte); QString is UTF-16, as Windows.
#include "common/cp936.h"

#include <windows.h>

#include <climits>

namespace talvo {
namespace {

constexpr UINT kCodePage936 = 936;

// `text` (UTF-16) in CP936; false when a character has no form there. No
// "best fit": a character is never replaced by a look-alike.
bool Narrow(const wchar_t *text, int length, QByteArray &bytes) {
    BOOL defaulted = FALSE;
    int size = WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0, nullptr, &defaulted);
    if (size <= 0 || defaulted) return false;
    bytes.resize(size);
    size = WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, text, length, bytes.data(), size, nullptr,
                               &defaulted);
    return size == bytes.size() && !defaulted;
}

// `bytes` as UTF-16; false when a sequence is no CP936 character.
bool Widen(const char *bytes, int length, std::wstring &text) {
    int size = MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (size <= 0) return false;
    text.resize(static_cast<std::size_t>(size));
    return MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes, length, text.data(), size) == size;
}

const wchar_t *Wide(const QString &text) { return reinterpret_cast<const wchar_t *>(text.utf16()); }

} // namespace

QByteArray ToCp936(const QString &text) {
    QByteArray bytes;
    if (text.isEmpty() || text.size() > INT_MAX) return bytes;
    if (Narrow(Wide(text), static_cast<int>(text.size()), bytes)) return bytes;
    // One character at a time: each that CP936 cannot hold becomes '?'.
    bytes.clear();
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        QByteArray character;
        bytes += Narrow(Wide(text) + at, static_cast<int>(length), character) ? character : QByteArray("?");
        at += length;
    }
    return bytes;
}

QString FromCp936(const QByteArray &bytes) {
    std::wstring text;
    if (bytes.isEmpty() || bytes.size() > INT_MAX) return QString();
    if (Widen(bytes.constData(), static_cast<int>(bytes.size()), text)) return QString::fromStdWString(text);
    // One character at a time: every byte that starts none becomes U+FFFD.
    QString result;
    for (qsizetype at = 0; at < bytes.size();) {
        const bool lead = IsDBCSLeadByteEx(kCodePage936, static_cast<BYTE>(bytes[at])) != 0;
        const qsizetype length = lead && at + 1 < bytes.size() ? 2 : 1;
        if (Widen(bytes.constData() + at, static_cast<int>(length), text)) {
            result += QString::fromStdWString(text);
            at += length;
        } else {
            result += QChar(0xFFFD);
            ++at;
        }
    }
    return result;
}

} // namespace talvo
