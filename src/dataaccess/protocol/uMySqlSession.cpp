/*
 * Runs a client connection: it opens a transport, reads the server's greeting, logs in with the
 * password token the server can check, then sends commands and reads their replies. Connect has to
 * come first, because the greeting supplies the version, capabilities and scramble that Login
 * builds on. Packets pass through net_, whose one buffer serves both directions, so a reply must
 * be used or copied before the next write. A result with columns sets state_ to ssResultPending,
 * and WriteCommand refuses further commands until the state is ssReady again.
 */
#include "dataaccess/protocol/uMySqlSession.h"

#include "dataaccess/protocol/uCRVioHandler.h"
#include "dataaccess/protocol/uCRVioTcpSSL.h"
#include "dataaccess/protocol/uMySqlErrors.h"
#include "dataaccess/protocol/uMySqlStmt.h"
#include "dataaccess/protocol/uMySqlVioPipe.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <exception>

namespace dataaccess {

namespace {

constexpr uint8_t kProtocolVersion = 10;
// The session starts in UTF-8, four-byte where the server has it, as with the client library.
constexpr uint8_t kCharsetUtf8mb4 = 45;
constexpr uint8_t kCharsetUtf8 = 33;
// Equal to kEndOfData, but tested only on the login reply, where a packet of this single byte asks
// for the older token.
constexpr uint8_t kSwitchToOldToken = 254;
constexpr uint8_t kEndOfData = 254;
constexpr int kEndOfDataMaxLength = 8;
// 4 bytes of head and 20 of salt, as ReadAuthResult splits them.
constexpr int kStage2Length = 24;
// More columns than any server allows in a table or result means a broken header.
constexpr int64_t kMaxColumns = 65535;
constexpr int kConnectErrorNumber = 10061; // the code the "can't connect" text has always shown
// MariaDB announces itself to old clients with this prefix before its real version.
constexpr std::string_view kReplicationPrefix = "5.5.5-";

// utf8mb4 exists from 5.5.3 on; MariaDB 10 and later are newer than every 5.x.
bool HasUtf8mb4(const std::string& version) {
    // Parts that cannot be parsed stay 0, so an unreadable version counts as lacking utf8mb4.
    // "5.5.3-log" passes and "5.5.2" does not.
    int major = 0, minor = 0, release = 0;
    std::sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &release);
    if (major != 5) return major > 5;
    return minor > 5 || (minor == 5 && release >= 3);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string WithoutBlanks(const std::string& password) {
    std::string result;
    std::copy_if(password.begin(), password.end(), std::back_inserter(result),
                 [](char c) { return !IsBlank(c); });
    return result;
}

// The result is as long as the first operand; bytes past the end of the second stay unchanged.
TBytes Xor(TBytes a, const TBytes& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] ^= b[i];
    return a;
}

TBytes Concat(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TBytes BytesOf(const std::string& text) {
    return TBytes(text.begin(), text.end());
}

// The pre-4.1 password hash: two 31-bit values.
void HashPassword323(const uint8_t* bytes, size_t length, uint32_t result[2]) {
    // The sums rely on unsigned 32-bit wraparound. Blanks are passed over before anything changes,
    // so "a b" and "ab" hash alike.
    uint32_t nr = 1345345333, add = 7, nr2 = 305419889;
    for (size_t i = 0; i < length; ++i) {
        if (IsBlank(static_cast<char>(bytes[i]))) continue;
        const uint32_t c = bytes[i];
        nr ^= (((nr & 63) + add) * c) + (nr << 8);
        nr2 += (nr2 << 8) ^ nr;
        add += c;
    }
    result[0] = nr & 0x7FFFFFFF;
    result[1] = nr2 & 0x7FFFFFFF;
}

// Reproduces the number sequence that the server computes from the same two seeds, so each step
// must match exactly. The second seed is derived from the first one's new value: seeds 1 and 2
// become 5 and 40. Next stays below 1, since seed1_ is a remainder of kMax.
class TRandom323 {
public:
    TRandom323(uint32_t seed1, uint32_t seed2) : seed1_(seed1 % kMax), seed2_(seed2 % kMax) {}
    double Next() {
        seed1_ = (seed1_ * 3 + seed2_) % kMax;
        seed2_ = (seed1_ + seed2_ + 33) % kMax;
        return static_cast<double>(seed1_) / static_cast<double>(kMax);
    }

private:
    static constexpr uint64_t kMax = 0x3FFFFFFF;
    uint64_t seed1_, seed2_;
};

} // namespace

// ---- SHA-1

TBytes TSHA1Managed::ComputeHash(const uint8_t* data, size_t length) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    TBytes message(data, data + length);
    // Padding brings the message to whole 64-byte blocks: a one bit, zeros, and the bit length in
    // the last 8 bytes. An input of 3 bytes fits one block; 56 bytes leave no room for the length
    // and become 128.
    message.push_back(0x80);
    while (message.size() % 64 != 56)
        message.push_back(0);
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 7; i >= 0; --i)
        message.push_back(static_cast<uint8_t>(bits >> (i * 8)));
    for (size_t chunk = 0; chunk < message.size(); chunk += 64) {
        uint32_t w[80];
        // The block's bytes form the first 16 words, high byte first; the remaining 64 are mixed
        // from earlier words.
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &message[chunk + 4 * i];
            w[i] = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    TBytes digest(kHashSize);
    // High byte first again: byte 5 of the digest is h[1] shifted right by 16.
    for (int i = 0; i < kHashSize; ++i)
        digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

// ---- Password tokens

TBytes Scramble41(const std::string& password, const TBytes& scramble) {
    // The server needs only the double hash, stage2. It computes the same salted hash, XORs it
    // with the token to get stage1 back, and hashes that once more for comparison, so the password
    // itself is not sent. The scramble must hold at least kScrambleLength bytes and goes in front
    // of stage2.
    const TBytes stage1 = TSHA1Managed::ComputeHash(BytesOf(password));
    const TBytes stage2 = TSHA1Managed::ComputeHash(stage1);
    const TBytes salted(scramble.begin(), scramble.begin() + TMySqlSession::kScrambleLength);
    return Xor(stage1, TSHA1Managed::ComputeHash(Concat(salted, stage2)));
}

TBytes Scramble323(const std::string& password, const TBytes& scramble) {
    uint32_t hashPassword[2], hashMessage[2];
    HashPassword323(reinterpret_cast<const uint8_t*>(password.data()), password.size(), hashPassword);
    // Only the first part of the scramble counts here, even when the server sent both.
    HashPassword323(scramble.data(), TMySqlSession::kOldScrambleLength, hashMessage);
    TRandom323 random(hashPassword[0] ^ hashMessage[0], hashPassword[1] ^ hashMessage[1]);
    TBytes token(TMySqlSession::kOldScrambleLength);
    // Each character lands between 64 and 94, as the product is below 31. The XOR further down
    // changes only the low five bits, so a token holds no zero byte and its senders can end it
    // with one.
    for (uint8_t& c : token)
        c = static_cast<uint8_t>(std::floor(random.Next() * 31) + 64);
    // Must be drawn after the token's characters; an earlier draw would shift the sequence that
    // the server repeats.
    const auto extra = static_cast<uint8_t>(std::floor(random.Next() * 31));
    for (uint8_t& c : token)
        c ^= extra;
    return token;
}

// ---- Errors

void TMySqlError::Store(const EMySqlException& error) {
    Code = error.ErrorCode();
    Text = error.Message();
    // The general state stands unless the server's text brings its own.
    SqlState = "HY000";
    // A server error has no text of its own in the client table: CR LF, then the server's message.
    if (MySqlErrorMessage(Code).empty() && Text.starts_with("\r\n")) {
        Text.erase(0, 2);
        // "#42S02No such table" is split into the state 42S02 and the text "No such table".
        if (Text.size() >= 6 && Text[0] == '#') {
            SqlState = Text.substr(1, 5);
            Text.erase(0, 6);
        }
    }
}

// ---- Session

TMySqlSession::TMySqlSession()
    : net_(std::make_unique<TMySqlNet>()), scramble_(kScrambleLength),
      pendingColumns_(std::make_unique<TMySqlFieldInfos>()) {}

TMySqlSession::~TMySqlSession() {
    // A result can outlive its session and would reach it through its pointer when closed, so
    // whatever still refers to this session is told to let go first.
    for (TMySqlStmt* stmt : statements_)
        stmt->Detach();
    if (currentResult_) currentResult_->Detach();
}

void TMySqlSession::DetachStatement(TMySqlStmt* stmt) {
    std::erase(statements_, stmt);
}

void TMySqlSession::SetSslOptions(std::string key, std::string cert, std::string ca, std::string caPath,
                                  std::string cipher) {
    keyFile_ = std::move(key);
    certFile_ = std::move(cert);
    caFile_ = std::move(ca);
    caPath_ = std::move(caPath);
    cipherList_ = std::move(cipher);
}

// Called with the text of a query. The text is kept only while local files are enabled, for
// LocalFileAllowed to compare with. A SET NAMES statement also updates charsetName_: SET NAMES
// `UTF8MB4` COLLATE x stores utf8mb4.
void TMySqlSession::SetLastQuery(const char* text, size_t length) {
    if (localInfile_)
        lastQuery_.assign(text, length);
    else
        lastQuery_.clear();
    std::string_view sql(text, length);
    const size_t start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || sql.size() - start < 10) return;
    std::string head(sql.substr(start, 10));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::toupper(c); });
    if (head != "SET NAMES ") return;
    std::string name(sql.substr(start + 10));
    name.erase(
        std::remove_if(name.begin(), name.end(), [](char c) { return c == '`' || c == '\'' || c == '"'; }),
        name.end());
    const size_t end = name.find_first_of(" \t\r\n;");
    // Without a delimiter, end is npos and the whole rest is taken.
    charsetName_ = name.substr(0, end);
    std::transform(charsetName_.begin(), charsetName_.end(), charsetName_.begin(),
                   [](unsigned char c) { return std::tolower(c); });
}

// Both sides must have the capability. The answer is settled only once Login has stored the agreed
// flags in clientFlags_.
bool TMySqlSession::IsProtocol41() const {
    return (serverCapabilities_ & capProtocol41) && (clientFlags_ & capProtocol41);
}

// An empty or zero argument keeps the value of an earlier call, so a reconnect can leave them out;
// passing an empty string does not clear a stored value. The pipe name is not remembered.
void TMySqlSession::Connect(const std::string& host, const std::string& user, const std::string& password,
                            const std::string& database, int port, const std::string& pipeName,
                            uint32_t clientFlags) {
    if (!host.empty()) host_ = host;
    if (!user.empty()) user_ = user;
    if (!password.empty()) password_ = password;
    if (!database.empty()) database_ = database;
    if (port != 0) port_ = port;
    serverStatus_ = srvAutocommit;
    // An earlier connection may have ended with a result pending or with its quit sent. Left as
    // they were, these would block the first command and keep Close from sending a quit.
    state_ = ssReady;
    quitSent_ = false;
    OpenTransport(host_, port_, pipeName);
    ReadGreeting();
    Login(user_, password_, database_, clientFlags);
}

void TMySqlSession::OpenTransport(const std::string& host, int port, const std::string& pipeName) {
    const int tcpPort = port == 0 ? kDefaultPort : port;
    const std::string tcpHost = host.empty() ? "localhost" : host;
    std::unique_ptr<TCRVio> vio;
    // A handler takes precedence over protocol_, whatever that is set to.
    if (ioHandler_) {
        vio = std::make_unique<TCRVioHandler>(ioHandler_, host, tcpPort, keyFile_, certFile_, caFile_);
        hostInfo_ = host + " via " + ioHandler_->ClassName();
    } else {
        // As with the client library, "localhost" means the local socket unless TCP is asked for.
        const bool local = protocol_ == mtSocket || protocol_ == mtPipe ||
                           (protocol_ == mtDefault && (host.empty() || host == "localhost"));
        if (local) {
            vio = std::make_unique<TMySqlVioPipe>(tcpHost, tcpPort, pipeName);
            hostInfo_ = MySqlErrorMessage(2010);
        } else if (protocol_ == mtDefault || protocol_ == mtTcp) {
            vio = std::make_unique<TCRVioTcp>(tcpHost, tcpPort);
            hostInfo_ = tcpHost + " via TCP/IP";
        } else if (protocol_ == mtSsl) {
            vio = std::make_unique<TCRVioTcpSSL>(tcpHost, tcpPort, keyFile_, certFile_, caFile_, caPath_,
                                                 cipherList_);
            hostInfo_ = tcpHost + " via SSL";
        } else if (!net_->Vio()) {
            // For another protocol_ value a transport already set on net_ is used again; without
            // one there is nothing to connect.
            throw EMySqlException(2046);
        }
    }
    if (vio) net_->SetVio(std::move(vio));
    TCRVio& transport = *net_->Vio();
    // Set before Connect so that it applies to connecting as well.
    if (connectTimeout_ > 0) transport.SetTimeout(connectTimeout_);
    try {
        transport.Connect();
    } catch (const std::exception& e) {
        // A handler's own exceptions reach the caller unchanged. Others become the "can't connect"
        // error, with the transport's text or, if that is empty, the exception's.
        if (ioHandler_) throw;
        const std::string detail = transport.LastError().empty() ? e.what() : transport.LastError();
        throw EMySqlException(kCrConnHostError, detail, {tcpHost, kConnectErrorNumber});
    }
}

// Fields are read in wire order, and from the capabilities on only when enough bytes remain, so a
// shorter greeting is accepted and leaves the later members as they were.
void TMySqlSession::ReadGreeting() {
    TMySqlNet& net = *net_;
    net.NewCommand();
    net.ReadPacket();
    if (net.ReadByte() != kProtocolVersion) throw EMySqlException(2007);
    serverVersion_ = net.ReadString();
    if (serverVersion_.starts_with(kReplicationPrefix)) serverVersion_.erase(0, kReplicationPrefix.size());
    threadId_ = static_cast<uint32_t>(net.ReadInt32());
    // Clears the scramble of an earlier connection, whose second part would otherwise remain after
    // a short greeting.
    std::fill(scramble_.begin(), scramble_.end(), 0);
    net.ReadBytes(scramble_, 0, kOldScrambleLength);
    fullScramble_ = false;
    if (net.Remaining() >= 1) net.ReadByte();
    // The cast to unsigned keeps a set top bit from spreading upwards: 0x8000 stays 0x8000.
    if (net.Remaining() >= 2) serverCapabilities_ = static_cast<uint16_t>(net.ReadInt16());
    // One byte of language, two of status and 13 passed over make up the 16.
    if (net.Remaining() >= 16) {
        serverLanguage_ = net.ReadByte();
        serverStatus_ = static_cast<uint16_t>(net.ReadInt16());
        TBytes skipped(13);
        net.ReadBytes(skipped, 0, 13);
    }
    if (net.Remaining() >= kScrambleLength - kOldScrambleLength) {
        net.ReadBytes(scramble_, kOldScrambleLength, kScrambleLength - kOldScrambleLength);
        // Login can build the SHA-1 token only with both parts of the scramble.
        fullScramble_ = true;
    }
}

// The fixed head of the login packet. With TLS it is sent twice, first alone as the request to
// switch and then as the start of the real login, so clientFlags_ must be final before the first
// call.
void TMySqlSession::WriteLoginFields() {
    TMySqlNet& net = *net_;
    net.ResetBuffer();
    if (clientFlags_ & capProtocol41) {
        net.WriteInt32(static_cast<int32_t>(clientFlags_));
        net.WriteInt32(TMySqlNet::kMaxPacketSize);
        net.WriteByte(HasUtf8mb4(serverVersion_) ? kCharsetUtf8mb4 : kCharsetUtf8);
        net.WriteFill(0, 23);
    } else {
        net.WriteInt16(static_cast<int16_t>(clientFlags_));
        net.WriteInt24(TMySqlNet::kMaxPacketSize & 0xFFFF);
    }
}

// Settles the flags, builds the login packet and waits for the verdict. The order matters: the
// flags go into the packet's head, StartTls replaces the buffer and so must precede the user name,
// and compression starts only after the login exchange, which runs uncompressed.
void TMySqlSession::Login(const std::string& user, const std::string& password, const std::string& database,
                          uint32_t clientFlags) {
    TMySqlNet& net = *net_;
    const bool tlsWanted = protocol_ == mtSsl || (clientFlags & capSsl);
    uint32_t flags = clientFlags | clientFlags_ | capLongPassword | capLongFlag | capProtocol41 |
                     capTransactions | capSecureConnection | capMultiStatements | capMultiResults |
                     capConnectWithDb;
    // Local files are announced only when they may be read at all.
    if (localInfile_) flags |= capLocalFiles;
    // Only these three are withdrawn when the server lacks them. A request for compression is thus
    // dropped silently, while a missing TLS raises an error below.
    flags &= ~((capCompress | capProtocol41 | capSsl) & ~serverCapabilities_);
    const bool tls = tlsWanted && (serverCapabilities_ & capSsl);
    // Asked for TLS and not offered: refuse rather than log in in the clear.
    if (tlsWanted && !tls) throw EMySqlException(2026, "The server does not support TLS connections");
    // Earlier flags in clientFlags_ are merged in above, so a leftover capSsl must go, or the
    // packet would announce a switch to TLS that does not follow.
    flags = tls ? flags | capSsl : flags & ~capSsl;
    clientFlags_ = flags;
    charsetName_ = HasUtf8mb4(serverVersion_) ? "utf8mb4" : "utf8";

    WriteLoginFields();
    // From here on the user name and the token travel encrypted.
    if (tls) StartTls();
    if (user.empty())
        net.WriteByte(0);
    else
        net.WriteString0(user);
    // Servers with this capability take a length byte before the token, 0 for no password; others
    // take the older token ended by a zero.
    if (serverCapabilities_ & capSecureConnection) {
        if (password.empty()) {
            net.WriteByte(0);
        } else if (fullScramble_) {
            net.WriteByte(kScrambleLength);
            net.WriteByteArray(Scramble41(password, scramble_));
        } else {
            // Half a scramble is not enough for the SHA-1 token, so filler goes out, and
            // ReadAuthResult answers the server's follow-up with a real one.
            net.WriteFill('x', kOldScrambleLength);
            net.WriteByte(0);
        }
    } else {
        if (!password.empty()) net.WriteByteArray(Scramble323(password, scramble_));
        net.WriteByte(0);
    }
    // The name ends the packet, so it goes without its terminator; nothing follows without a name.
    if ((serverCapabilities_ & capConnectWithDb) && !database.empty()) {
        net.WriteBytes(reinterpret_cast<const uint8_t*>(database.data()), 0,
                       static_cast<int>(database.size()));
        database_ = database;
    }
    net.Flush();
    ReadAuthResult(password);
    if (clientFlags_ & capCompress) net.SetCompress(true);
}

void TMySqlSession::StartTls() {
    // The buffer holds nothing but the login head here, which asks the server to switch to TLS.
    net_->Flush();
    if (ioHandler_) {
        auto* vio = dynamic_cast<TCRVioHandler*>(net_->Vio());
        RTL_ASSERT(vio);
        ioHandler_->RenegotiateSSL(vio->Handle(), true);
    } else {
        auto* vio = dynamic_cast<TCRVioTcpSSL*>(net_->Vio());
        if (!vio) throw EMySqlException(2026, "The transport cannot start TLS");
        try {
            vio->StartSSL(true);
        } catch (const EMySqlException&) {
            // An error that already has a code keeps it; only foreign exceptions become 2026.
            throw;
        } catch (const std::exception& e) {
            throw EMySqlException(2026, e.what());
        }
    }
    // ResetBuffer, unlike NewCommand, leaves the packet number alone, so the login continues the
    // sequence of the request.
    WriteLoginFields();
}

// Uses scramble_ as it stands, so a new salt must be stored there first. An empty password sends
// just the terminator.
void TMySqlSession::SendOldToken(const std::string& password) {
    TMySqlNet& net = *net_;
    net.ResetBuffer();
    if (!password.empty()) net.WriteByteArray(Scramble323(password, scramble_));
    net.WriteByte(0);
    net.Flush();
}

void TMySqlSession::ReadAuthResult(const std::string& password) {
    TMySqlNet& net = *net_;
    // A refusal is an error packet and raises here, so the code below sees only acceptance or a
    // request for another step.
    net.ReadPacket();
    if (!(serverCapabilities_ & capSecureConnection)) return;
    const uint8_t* reply = net.PacketData();
    if (net.PacketLength() == 1 && reply[0] == kSwitchToOldToken) {
        SendOldToken(password);
        net.ReadPacket();
        return;
    }
    // An ordinary acceptance starts with 0 and is not taken for a second stage, even at this
    // length.
    if (net.PacketLength() != kStage2Length || reply[0] == 0) return;
    // The 4.1.0 servers' second stage.
    const TBytes head(reply, reply + 4);
    const TBytes salt(reply + 4, reply + kStage2Length);
    if (reply[0] == '*') {
        std::copy(salt.begin(), salt.end(), scramble_.begin());
        SendOldToken(password);
    } else {
        const TBytes stage1 = TSHA1Managed::ComputeHash(BytesOf(WithoutBlanks(password)));
        const TBytes stage2 = TSHA1Managed::ComputeHash(Concat(head, stage1));
        // The salt arrives masked with stage2. Unmasking it gives the scramble, and stage1 masked
        // with that scramble is the answer.
        scramble_ = Xor(salt, stage2);
        net.ResetBuffer();
        net.WriteByteArray(Xor(scramble_, stage1));
        net.Flush();
    }
    net.ReadPacket();
}

// Only starts the packet; the caller appends its arguments and flushes. The state is checked
// first, so a refused command leaves the previous statement's info and counts intact.
void TMySqlSession::WriteCommand(uint8_t command) {
    if (state_ != ssReady) throw EMySqlException(2014);
    info_.clear();
    affectedRows_ = 0;
    net_->NewCommand();
    net_->WriteByte(command);
}

void TMySqlSession::SimpleCommand(uint8_t command, const uint8_t* data, int length, bool skipReply) {
    // Replaces the connect timeout that OpenTransport set on the same transport.
    if (readTimeout_ > 0 && net_->Vio()) net_->Vio()->SetTimeout(readTimeout_);
    WriteCommand(command);
    if (data && length > 0) net_->WriteBytes(data, 0, length);
    net_->Flush();
    // The reply stays in the packet buffer for the caller. A quit gets no reply, so waiting for
    // one would be pointless.
    if (!skipReply) net_->ReadPacket();
}

void TMySqlSession::ReadQueryResult() {
    TMySqlNet& net = *net_;
    serverStatus_ = srvAutocommit;
    net.ReadPacket();
    for (;;) {
        // The first number decides: 0 is a statement without rows, -1 a request for a local file,
        // anything else the column count. After a file transfer the loop judges the new reply in
        // the same way.
        const int64_t count = net.ReadFieldLength();
        if (count == 0) {
            affectedRows_ = net.ReadFieldLength();
            insertId_ = net.ReadFieldLength();
            if (IsProtocol41() || (serverCapabilities_ & capTransactions))
                serverStatus_ = static_cast<uint16_t>(net.ReadInt16());
            if (IsProtocol41()) warningCount_ = static_cast<uint16_t>(net.ReadInt16());
            info_.assign(reinterpret_cast<const char*>(net.PacketData()) + net.Position(), net.Remaining());
            columnCount_ = 0;
            return;
        }
        if (count < 0) {
            // Taken as a copy, because SendLocalFile reuses the packet buffer.
            const std::string fileName(reinterpret_cast<const char*>(net.PacketData()) + net.Position(),
                                       net.Remaining());
            SendLocalFile(fileName); // leaves the server's reply to the transfer in the packet buffer
            continue;
        }
        // Tested before the number is narrowed to 32 bits and used to read definitions.
        if (count > kMaxColumns) throw EMySqlException(kCrMalformedPacket);
        if (!(serverStatus_ & srvAutocommit)) serverStatus_ |= srvInTransaction;
        if (net.Remaining() > 0) extra_ = net.ReadFieldLength();
        columnCount_ = static_cast<uint32_t>(count);
        ReadColumns(columnCount_, *pendingColumns_);
        // Set once the definitions are in, when the rows are next on the connection. If reading
        // the definitions throws, the state is left unchanged.
        state_ = ssResultPending;
        warningCount_ = 0;
        return;
    }
}

void TMySqlSession::ReadColumns(uint32_t count, TMySqlFieldInfos& columns) {
    ReadColumnDefinitions(*this, count, columns);
}

// The server names the file it wants, so the name has to appear in the last query, along with the
// word LOCAL in any letter case. After LOAD DATA LOCAL INFILE 'a.csv', the name a.csv is accepted
// and b.csv is not. The file name itself is compared with its case.
bool TMySqlSession::LocalFileAllowed(const std::string& fileName) const {
    if (!localInfile_ || fileName.empty()) return false;
    const auto upper = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        return text;
    };
    const std::string query = upper(lastQuery_);
    return query.find("LOCAL") != std::string::npos && lastQuery_.find(fileName) != std::string::npos;
}

void TMySqlSession::SendLocalFile(const std::string& fileName) {
    TMySqlNet& net = *net_;
    net.ResetBuffer();
    // The server expects an empty packet to end the transfer and then replies, even when no data
    // was sent. A refusal or file error is therefore held back until that exchange is done; raised
    // at once, it would leave the reply to be mistaken for the next command's.
    std::exception_ptr failure;
    if (!LocalFileAllowed(fileName)) {
        failure = std::make_exception_ptr(
            EMySqlException(kCrUnknownError, "The server asked for the local file '" + fileName +
                                                 "', which no LOAD DATA LOCAL statement named"));
    } else {
        try {
            rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
            TBytes chunk(kLocalFileChunk);
            while (const int64_t read = file.Read(chunk.data(), kLocalFileChunk)) {
                net.WriteBytes(chunk.data(), 0, static_cast<int>(read));
                net.Flush();
            }
        } catch (const EMySqlException&) {
            throw; // the connection itself failed
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A failure may leave bytes in the buffer, and they must not join the closing packet.
    net.ResetBuffer();
    net.SendEmptyPacket();
    // An error from the server is raised here and takes the place of a held one.
    net.ReadPacket();
    if (failure) std::rethrow_exception(failure);
}

// Reads and drops rows up to the end marker, from which it takes the warning count and status. The
// state becomes ssReady even if reading throws.
void TMySqlSession::SkipResult() {
    TMySqlNet& net = *net_;
    if (state_ == ssReady) return;
    rtl::Finally(
        [&] {
            if (net.Compress()) {
                // ReadPacket joins the pieces of a long row, so every packet seen here is a
                // complete one.
                for (;;) {
                    net.ReadPacket();
                    if (net.PacketLength() <= kEndOfDataMaxLength && net.PacketData()[0] == kEndOfData) {
                        if (net.PacketLength() >= 5) {
                            warningCount_ =
                                static_cast<uint16_t>(net.PacketData()[1] | net.PacketData()[2] << 8);
                            serverStatus_ =
                                static_cast<uint16_t>(net.PacketData()[3] | net.PacketData()[4] << 8);
                        }
                        break;
                    }
                }
            } else {
                TBytes chunk;
                // A row of 16777215 bytes or more arrives in pieces, and bytes 255 or 254 at the
                // start of a later piece are plain data. While this is set, neither the error
                // check nor the end test applies; the first shorter piece clears it.
                bool continued = false;
                for (;;) {
                    const int length = net.ReadPacketChunked(chunk, kSkipChunk, !continued);
                    if (!continued && length > 0 && length <= kEndOfDataMaxLength && chunk[0] == kEndOfData) {
                        if (length >= 5) {
                            warningCount_ = static_cast<uint16_t>(chunk[1] | chunk[2] << 8);
                            serverStatus_ = static_cast<uint16_t>(chunk[3] | chunk[4] << 8);
                        }
                        break;
                    }
                    continued = length == TMySqlNet::kPieceSize;
                }
            }
        },
        [&] { state_ = ssReady; });
}

void TMySqlSession::Close() {
    rtl::Finally(
        [&] {
            if (!quitSent_ && net_->Vio()) {
                // Both are set before sending: a pending result then does not stop the quit, and a
                // second Close after a failure does not send it again. The transport is closed
                // even if sending throws.
                quitSent_ = true;
                state_ = ssReady;
                SimpleCommand(cmdQuit, nullptr, 0, true);
            }
        },
        [&] { net_->Close(); });
}

void TMySqlSession::SelectDb(const std::string& database) {
    SimpleCommand(cmdInitDb, reinterpret_cast<const uint8_t*>(database.data()),
                  static_cast<int>(database.size()), false);
    // Reached only when the server accepted the change, since a refusal raises above. A later
    // Connect without a database name uses this one.
    database_ = database;
}

// Returning normally is the result: the server answered, and not with an error.
void TMySqlSession::Ping() {
    SimpleCommand(cmdPing, nullptr, 0, false);
}

} // namespace dataaccess
