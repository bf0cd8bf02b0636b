// libFuzzer entry point: arbitrary bytes as a server's reply to a query (column definitions and
// rows), read by a query of the data-access components over the library's own wire protocol, and
// every value read through its field as the program reads results: whole, as text and as a value.
// A column may declare any length whatever the rows hold.

#include "dataaccess/FakeMySqlPeer.h"

#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "dataaccess/protocol/uCRVioHandler.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace dataaccess;
using namespace dataaccess::testing;

constexpr const char* kQuery = "SELECT fuzzed";

// A server that logs anyone in, answers every statement with OK, and the query with the input.
class TScriptedServer : public TCRIOHandler {
public:
    explicit TScriptedServer(TBytes reply) : TCRIOHandler(nullptr), reply_(std::move(reply)) {}

    TCRIOHandle Connect(const std::string&, int, const std::string&, const std::string&,
                        const std::string&) override {
        Answer(TScript().Packet(Greeting("10.11.19-MariaDB", kServer41, Scramble20())).Done());
        return 1;
    }
    void Disconnect(TCRIOHandle) override {}
    int ReadNoWait(TCRIOHandle handle, uint8_t* buffer, int offset, int count) override {
        return Read(handle, buffer, offset, count);
    }
    int Read(TCRIOHandle, uint8_t* buffer, int offset, int count) override {
        const int n = std::min<int>(count, static_cast<int>(pending_.size() - read_));
        std::memcpy(buffer + offset, pending_.data() + read_, static_cast<size_t>(n));
        read_ += static_cast<size_t>(n);
        return n;
    }
    int Write(TCRIOHandle, const uint8_t* buffer, int offset, int count) override {
        written_.insert(written_.end(), buffer + offset, buffer + offset + count);
        const std::vector<TSentPacket> packets = SentPackets(written_);
        for (size_t i = answered_; i < packets.size(); ++i) {
            const TBytes& payload = packets[i].Payload;
            const bool login = i == 0;
            const bool query = !login && payload.size() > 1 && payload[0] == cmdQuery &&
                               std::string(payload.begin() + 1, payload.end()) == kQuery;
            if (query)
                Answer(reply_);
            else if (login || payload.empty() || payload[0] != cmdQuit)
                Answer(TScript().Sequence(static_cast<uint8_t>(packets[i].Sequence + 1)).Packet(Ok()).Done());
        }
        answered_ = packets.size();
        return count;
    }
    int GetTimeout(TCRIOHandle) override { return 0; }
    void SetTimeout(TCRIOHandle, int) override {}

private:
    void Answer(const TBytes& bytes) { pending_.insert(pending_.end(), bytes.begin(), bytes.end()); }

    const TBytes reply_;
    TBytes pending_;
    size_t read_ = 0;
    TBytes written_;
    size_t answered_ = 0;
};

} // namespace

// The first byte picks the session's and the query's options; the rest is the reply to the query.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    TScriptedServer server(TBytes(data + 1, data + size));
    components::TMyConnection connection;
    connection.SetIOHandler(&server);
    connection.Options().SetDirect(true);
    connection.Options().SetUseUnicode((mode & 1) != 0);
    connection.SetServer("fuzz");
    connection.SetUsername("u");
    connection.SetLoginPrompt(false);
    try {
        connection.Connect();
        components::TMyQuery query;
        query.SetConnection(&connection);
        query.SetSQL(kQuery);
        query.Options().SetFieldsAsString((mode & 2) != 0);
        query.SetUniDirectional((mode & 4) != 0);
        query.SetReadOnly(true);
        query.Open();
        for (int row = 0; row < 64 && !query.Eof(); ++row, query.Next()) {
            for (int i = 0; i < query.FieldCount(); ++i) {
                data::TField* field = query.Fields()[i];
                std::vector<char> whole;
                field->GetData(whole);
                std::vector<char> declared(static_cast<size_t>(field->DataSize()));
                field->GetData(declared.data());
                volatile size_t sum = field->AsString().size(); // every byte of the value is read
                sum = sum + static_cast<size_t>(field->Value().IsNull());
            }
        }
    } catch (const rtl::Exception&) {
        // the protocol's, the components' and the conversions' own errors
    }
    return 0;
}
