/* The component model through relaykit's factories, loaded by name as
 * binder loads them: identity, reference counts, and a component that
 * forwards to its core object. */
#include "relaykit.h"
#include "x_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads relaykit.dll afresh for each test and frees it afterwards; make looks a factory up by its
// exported name and returns null when the name is not found.
class Relaykit : public testing::Test {
protected:
    void SetUp() override
    {
        lib_ = LoadLibraryA("relaykit.dll");
        ASSERT_NE(lib_, nullptr);
    }
    void TearDown() override
    {
        if (lib_ != nullptr)
            FreeLibrary(lib_);
    }
    IUnknown *make(const char *factory)
    {
        // Factories take no arguments; as the next test checks, the object they return holds no
        // reference yet.
        auto f = reinterpret_cast<IUnknown *(*)(void)>(GetProcAddress(lib_, factory));
        return f != nullptr ? f() : nullptr;
    }
    HMODULE lib_ = nullptr;
};

TEST_F(Relaykit, QueryInterfaceAnswersIUnknownAndItsOwnIdentifierOnly)
{
    IUnknown *c = make("CreateSocketManagerInstance");
    ASSERT_NE(c, nullptr);
    // other starts out non-null so the test can see that a refused query writes null into it.
    void *a = nullptr, *b = nullptr, *other = &a;
    EXPECT_EQ(c->QueryInterface(IID_IUnknown, &a), S_OK);
    EXPECT_EQ(c->QueryInterface(IID_IxSocketManager, &b), S_OK);
    EXPECT_EQ(a, static_cast<void *>(c));
    EXPECT_EQ(b, a) << "one object: component, interface and IUnknown";
    EXPECT_EQ(c->QueryInterface(IID_IxListPack, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // The count starts at 0 from the factory, the two successful queries raise it to 2, and this
    // AddRef raises it to 3.
    EXPECT_EQ(c->AddRef(), 3u) << "two queries, two references; the refused one added none";
    EXPECT_EQ(c->Release(), 2u);
    EXPECT_EQ(c->Release(), 1u);
    EXPECT_EQ(c->Release(), 0u) << "destroyed";
}

TEST_F(Relaykit, TwoComponentsCountTheirReferencesApart)
{
    IUnknown *x = make("CreateListPackInstance"), *y = make("CreateListPackInstance");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(x->AddRef(), 1u) << "the factory returns no reference";
    EXPECT_EQ(y->AddRef(), 1u);
    EXPECT_EQ(y->AddRef(), 2u);
    EXPECT_EQ(x->Release(), 0u);
    EXPECT_EQ(y->Release(), 1u) << "the other one lives on";
    EXPECT_EQ(y->Release(), 0u);
    // This loop only checks that each factory name is exported; none of them is called.
    for (const char *factory :
         {"CreateSocketManagerInstance", "CreateSerialManagerInstance", "CreatePacketManagerInstance",
          "CreateSHMManagerInstance", "CreateHTTPPackInstance", "CreateXMLPackInstance", "CreateMIMEPackInstance",
          "CreateListPackInstance", "CreateNICManagerInstance"})
        EXPECT_NE(GetProcAddress(lib_, factory), nullptr) << factory;
}

TEST_F(Relaykit, ListComponentForwardsToItsPack)
{
    IUnknown *c = make("CreateListPackInstance");
    ASSERT_NE(c, nullptr);
    IxListPack *list = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IxListPack, reinterpret_cast<void **>(&list)), S_OK);
    ASSERT_EQ(list->Init(), 0);
    void *block = nullptr;
    int length = 0;
    // An empty list answers X_EMPTY before anything has been appended.
    EXPECT_EQ(list->GetTop(&block, &length), X_EMPTY);
    char a[] = "a", bb[] = "bb";
    EXPECT_EQ(list->Append(a, 1), 0);
    EXPECT_EQ(list->Append(bb, 2), 0);
    ASSERT_EQ(list->GetTop(&block, &length), 0);
    EXPECT_EQ(std::string(static_cast<char *>(block), static_cast<size_t>(length)), "a");
    ASSERT_EQ(list->GetNext(&block, &length), 0);
    EXPECT_EQ(std::string(static_cast<char *>(block), static_cast<size_t>(length)), "bb");
    // Once the last block has been read, GetNext answers X_NO_NEXT.
    EXPECT_EQ(list->GetNext(&block, &length), X_NO_NEXT);
    EXPECT_EQ(list->Clear(), 0);
    EXPECT_EQ(list->Final(), 0);
    // Init added no reference, so releasing the one taken by QueryInterface brings the count to 0.
    EXPECT_EQ(list->Release(), 0u);
}

} // namespace
