/*
 * Checks a publish name reader against fixed rules on any client bytes. The bytes are fed once
 * whole and once in pieces whose lengths come from the first bytes, and both readings must agree
 * on state, name and declared length. The whole reading must then fit its state: a found name has
 * its declared length and is within MaxNameLength, a too-long name is empty and its declared
 * length exceeds that limit, and giving up happens if and only if the input reaches ScanLimit
 * bytes.
 */
#include "publishnamereadercheck.h"

#include "publishnamereader.h"

namespace {
using State = PublishNameReader::State;

// Piece lengths come from the first bytes, part of the handshake the reader skips unread, so
// the fuzzer steers where the stream is cut without changing what it says.
constexpr int LengthBytes = 16;

PublishNameReader readInPieces(const QByteArray& bytes)
{
    PublishNameReader reader;
    const int lengths = qMin(bytes.size(), LengthBytes);
    for (int at = 0, piece = 0; at < bytes.size(); ++piece) {
        // Each piece is 1 to 256 bytes long: a byte of 0 gives 1 and 255 gives 256. The lengths
        // cycle over the first 16 bytes, or over fewer if the input is shorter, and the last piece
        // is cut to what remains.
        const int length = qMin(1 + uchar(bytes[piece % lengths]), bytes.size() - at);
        reader.feed(bytes.constData() + at, length);
        at += length;
    }
    return reader;
}

// Looked up by the state's integer value, so this order has to match the enum's.
const char* const stateNames[] = {"Reading", "Found", "TooLong", "GaveUp"};

QString describe(const PublishNameReader& reader)
{
    // One pass of arg(): a name may hold "%1" itself.
    return QString("state %1, name \"%2\", declared length %3")
        .arg(QLatin1String(stateNames[int(reader.state())]), QString::fromLatin1(reader.name().toPercentEncoding()),
             QString::number(reader.declaredNameLength()));
}
}

QString publishNameReaderFault(const QByteArray& clientBytes)
{
    PublishNameReader whole;
    whole.feed(clientBytes);
    const PublishNameReader pieces = readInPieces(clientBytes);
    if (pieces.state() != whole.state() || pieces.name() != whole.name()
        || pieces.declaredNameLength() != whole.declaredNameLength())
        return "in pieces: " + describe(pieces) + "; whole: " + describe(whole);

    const quint32 length = whole.declaredNameLength();
    // The reader is expected to give up exactly when the input is at least ScanLimit bytes;
    // shorter input with no name must still be Reading.
    const bool beyondScan = quint64(clientBytes.size()) >= PublishNameReader::ScanLimit;
    switch (whole.state()) {
    case State::Found:
        if (quint32(whole.name().size()) != length || length > PublishNameReader::MaxNameLength)
            return "found " + describe(whole);
        break;
    case State::TooLong:
        if (!whole.name().isEmpty() || length <= PublishNameReader::MaxNameLength)
            return "too long with " + describe(whole);
        break;
    case State::Reading:
    case State::GaveUp:
        if (!whole.name().isEmpty() || (whole.state() == State::GaveUp) != beyondScan)
            return QString("%1 bytes gave ").arg(clientBytes.size()) + describe(whole);
        break;
    }
    return QString();
}
