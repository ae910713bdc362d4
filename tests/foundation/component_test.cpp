/*
 * Exercises component ownership, free notices and the reading of string lists from binary form
 * data. A probe component appends its own destruction and the removal notices it hears to a vector
 * reached through a file-level pointer, so a whole teardown can be compared as one ordered list.
 * The stream tests write hand-made bytes to a memory stream, rewind it and let a reader consume
 * them.
 */
#include "foundation/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exception.h"
#include "foundation/streams.h"
#include "foundation/strings.h"

namespace vlx {
namespace {

// Points to a vector on the running test's stack. It must be null again before that vector dies,
// because a probe logs whenever the pointer is set.
std::vector<std::string>* gLog = nullptr;

class TProbe final : public TComponent {
public:
    TProbe(TComponent* owner, std::string name) : TComponent(owner) { SetName(name); }
    ~TProbe() override {
        if (gLog) gLog->push_back("destroy " + Name);
    }
    void Notification(TComponent* c, TComponentOperation op) override {
        if (gLog && op == opRemove) gLog->push_back(Name + " hears " + c->Name + " go");
        TComponent::Notification(c, op);
    }
};

TEST(Components, DestroyNotifiesThenFreesOwnedLastFirstThenLeavesOwner) {
    std::vector<std::string> log;
    gLog = &log;
    auto* root = new TProbe(nullptr, "root");
    auto* form = new TProbe(root, "form");
    new TProbe(form, "a");
    new TProbe(form, "b");
    auto* watcher = new TProbe(nullptr, "watcher");
    form->RequestFreeNotice(watcher);
    EXPECT_EQ(form->OwnedCount(), 2);
    EXPECT_EQ(form->FindOwned("B")->Name, "b");
    EXPECT_EQ(form->FindOwned(""), nullptr);

    log.clear();
    delete form;
    EXPECT_EQ(root->OwnedCount(), 0);
    const std::vector<std::string> want = {
            "destroy form",                                        // the class's own destructor runs first
            "watcher hears form go",                               // then free notices, in the order asked
            "b hears b go",          "a hears b go", "destroy b",  // owned ones, last first
            "a hears a go",          "destroy a",
            "root hears form go",  // and at last it leaves its owner
    };
    EXPECT_EQ(log, want);
    EXPECT_EQ(watcher->NotifyList, nullptr);  // the link went both ways
    delete watcher;
    delete root;
    gLog = nullptr;
}

TEST(Components, SameOwnerNeedsNoFreeNotice) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->RequestFreeNotice(b);
    EXPECT_EQ(a->NotifyList, nullptr);
}

// The "Strings" property of a string list read from binary form data.
TEST(Components, ReaderClaimsStringsProperty) {
    // vaString has a one-byte length, vaLString a four-byte one with the low byte first. vaNull
    // ends the list, and the 0xAA behind it must stay unread.
    const uint8_t data[] = {vaList, vaString, 3, 'o', 'n', 'e', vaLString, 3, 0, 0, 0, 't', 'w', 'o', vaNull, 0xAA};
    TMemoryStream stream;
    stream.WriteBuffer(data, sizeof data);
    stream.SetPosition(0);
    TStringList list;
    {
        // The inner scope destroys the reader before the stream position is checked, since a
        // reader with a 4096-byte buffer may have read ahead.
        TReader reader(&stream, 4096);
        reader.PropertyName = "strings";
        list.DefineProperties(&reader);
        EXPECT_TRUE(reader.PropertyName.empty());
    }
    EXPECT_EQ(list.GetTextStr(), "one\r\ntwo");
    // The reader leaves the stream right after the last byte it used.
    EXPECT_EQ(stream.Position, static_cast<int32_t>(sizeof data) - 1);
}

TEST(Components, TruncatedFormDataAborts) {
    const uint8_t data[] = {vaList, vaString, 10, 'x'};
    TMemoryStream stream;
    stream.WriteBuffer(data, sizeof data);
    stream.SetPosition(0);
    TStringList list;
    TReader reader(&stream, 4096);
    EXPECT_THROW(list.ReadItems(&reader), EAbort);
    // The length bytes say 0x7FFFFFFF while a single byte of text follows, so the read has to end
    // in an abort.
    const uint8_t huge[] = {vaLString, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    TMemoryStream s2;
    s2.WriteBuffer(huge, sizeof huge);
    s2.SetPosition(0);
    TReader r2(&s2, 4096);
    EXPECT_THROW(r2.ReadText(), EAbort);
}

}  // namespace
}  // namespace vlx
