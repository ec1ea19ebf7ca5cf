/*
 * Replays a sequence of remote-control requests against one RequestSignature and
 * RemoteRoutes::lineIndex, and compares each answer with one worked out here. remoteRequestFault
 * takes the line count, the secret and up to 64 requests from the input and parses each the way
 * the server would, skipping what it would refuse. It then replaces a "*" sign with the right
 * signature and hands the request to checkRequest. Only read and line-action paths are checked.
 * The one RequestSignature carries the last accepted tick from request to request, so the order of
 * the requests matters.
 */
#include "remoterequestcheck.h"

#include "remoteapi.h"
#include "remoteroutes.h"
#include "requestsignature.h"

#include <QList>
#include <algorithm>
#include <httplib.h>
#include <limits>
#include <optional>
#include <regex>

namespace {
// Enough for ticks to rise, fall and repeat.
constexpr int MaxRequests = 64;

// Digits only, within 64 bits: the text a tick or line number must be.
std::optional<quint64> decimal(const std::string& text)
{
    // An empty text is not a number.
    if (text.empty())
        return std::nullopt;
    quint64 value = 0;
    for (const char c : text) {
        const quint64 digit = quint64(c - '0');
        // The guard keeps value * 10 + digit within 64 bits, so "18446744073709551615" is accepted
        // and "18446744073709551616" is not. A non-digit is refused by the first two tests before
        // its digit value counts.
        if (c < '0' || c > '9' || value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The way httplib's server reads a request target, plus a form body; false where it answers 400.
bool readRequest(const std::string& line, httplib::Request& request)
{
    const size_t tab = line.find('\t');
    std::string target = line.substr(0, tab);
    // Everything from the first '#' on is dropped, as for a URL fragment.
    target.erase(std::min(target.find('#'), target.size()));
    int part = 0;
    // Part 0 is the decoded path and part 1 the query. A second '?' makes a third part, which the
    // server answers with 400.
    httplib::detail::split(target.data(), target.data() + target.size(), '?', [&](const char* b, const char* e) {
        if (part == 0)
            request.path = httplib::detail::decode_url(std::string(b, e), false);
        else if (part == 1 && e > b)
            httplib::detail::parse_query_text(std::string(b, e), request.params);
        ++part;
    });
    // The text after the first tab is parsed as a form body, and its parameters join the query's.
    if (tab != std::string::npos && tab + 1 < line.size())
        httplib::detail::parse_query_text(line.substr(tab + 1), request.params);
    return part <= 2;
}

void fillInSignature(httplib::Request& request, const QString& secret)
{
    const auto [sign, end] = request.params.equal_range("sign");
    // Only the first sign parameter is replaced, using the request's tick and the fuzzer's secret.
    if (sign != end && sign->second == "*")
        sign->second = RemoteApi::signature(QString::fromStdString(request.get_param_value("tick")), secret);
}

QString checkSignature(RequestSignature& signature, const QString& secret, const httplib::Request& request,
                       bool* accepted)
{
    const std::string tick = request.get_param_value("tick");
    const std::string sign = request.get_param_value("sign");
    const quint64 before = signature.lastAcceptedTick();
    *accepted = signature.accepts(tick, sign);
    const quint64 after = signature.lastAcceptedTick();
    const quint64 number = decimal(tick).value_or(0);
    // With no secret every request passes. Otherwise the tick must not be below the last accepted
    // one (an equal tick passes) and the sign must match; a tick that is not a number counts as 0.
    const bool expected = secret.isEmpty()
                          || (number >= before && sign == RemoteApi::signature(QString::fromStdString(tick), secret));
    // The last accepted tick moves to this tick only on acceptance with a secret; in every other
    // case it must stay where it was.
    const quint64 expectedAfter = *accepted && !secret.isEmpty() ? number : before;
    if (*accepted == expected && after == expectedAfter)
        return QString();
    // One pass of arg(): the texts may hold "%1" themselves.
    return QString("tick \"%1\" sign \"%2\" after tick %3: accepted %4, last tick %5")
        .arg(QString::fromStdString(tick), QString::fromStdString(sign), QString::number(before),
             QString::number(*accepted), QString::number(after));
}

QString checkLineNumber(const std::string& number, int lines)
{
    const std::optional<int> index = RemoteRoutes::lineIndex(number, lines);
    const std::optional<quint64> value = decimal(number);
    // For example, with 4 lines "2" must give index 1, while "0" and "5" must give none.
    const bool names = value && *value >= 1 && *value <= quint64(lines);
    if (index.has_value() == names && (!index || quint64(*index) + 1 == *value))
        return QString();
    return QString("line \"%1\" of %2 gave index %3")
        .arg(QString::fromStdString(number), QString::number(lines), QString::number(index ? *index : -1));
}

QString checkRequest(RequestSignature& signature, const QString& secret, int lines, const httplib::Request& request)
{
    // Built once and kept for all requests, from the same route patterns that RemoteRoutes
    // declares.
    static const std::regex read(RemoteRoutes::Read);
    static const std::regex lineActions[] = {std::regex(RemoteRoutes::LineDisconnect),
                                             std::regex(RemoteRoutes::LineResetBuffer)};
    // Refused before routing, as the server does.
    if (request.path.size() > RemoteRoutes::MaxPathLength)
        return QString();
    std::smatch matches;
    const bool isRead = std::regex_match(request.path, read);
    bool isLineAction = false;
    for (const std::regex& route : lineActions)
        isLineAction = isLineAction || std::regex_match(request.path, matches, route);
    if (!isRead && !isLineAction)
        return QString();
    bool accepted = false;
    const QString fault = checkSignature(signature, secret, request, &accepted);
    // A line number is checked only for a line action whose signature was accepted without fault.
    if (!fault.isEmpty() || !accepted || !isLineAction)
        return fault;
    return checkLineNumber(matches[1], lines);
}
}

QString remoteRequestFault(const QByteArray& input)
{
    if (input.isEmpty())
        return QString();
    // The first byte gives the line count, 0 to 255.
    const int lines = uchar(input[0]);
    const QList<QByteArray> texts = input.mid(1).split('\n');
    // Splitting always yields at least one element, so one input byte alone gives an empty secret.
    const QString secret = QString::fromUtf8(texts[0]);
    RequestSignature signature;
    signature.setSecret(secret);
    // At most 64 requests are replayed; any further lines are ignored.
    for (int i = 1; i < texts.size() && i <= MaxRequests; ++i) {
        httplib::Request request;
        // A request the server would answer with 400 is skipped and checks nothing.
        if (!readRequest(texts[i].toStdString(), request))
            continue;
        fillInSignature(request, secret);
        const QString fault = checkRequest(signature, secret, lines, request);
        if (!fault.isEmpty())
            return QString("request %1: %2").arg(QString::number(i), fault);
    }
    return QString();
}
