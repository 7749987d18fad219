/*
 * Keeps variant values in nested maps and lets serializable classes save to and load from them
 * without a file. A writer fills the store, and a reader made over the same store at the same path
 * finds the values again. Both hold only a reference to the store plus their own block path, so
 * the store must outlive every reader and writer, including those that OpenBlock returns.
 */
#pragma once
// A small in-memory store for tests of serializable classes: values by block path and key, with
// selective readers and writers that open blocks by path ("/Position" from the root, "Sub"
// below the current block).
#include "ksStandard/KSSerialize.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace kstest {

class TestStore {
public:
    using Block = std::map<std::string, KS::CKSVariant>;

    std::map<std::string, Block>& Blocks() { return m_blocks; }
    const std::map<std::string, Block>& Blocks() const { return m_blocks; }

    // From "/Position" the path "Sub" gives "/Position/Sub", from "/" it gives "/Sub", and
    // "/Other" replaces the current path altogether.
    static std::string Join(const std::string& current, const KS::CKSString& path)
    {
        const std::string p = path.c_str();
        if (!p.empty() && p.front() == '/')
            return p;
        return current == "/" ? "/" + p : current + "/" + p;
    }

private:
    std::map<std::string, Block> m_blocks;
};

class TestReader : public KS::CKSSelectiveReader {
public:
    TestReader(const TestStore& store, std::string path = "/") : m_store(store), m_path(std::move(path)) {}

    KS::CKSVariant GetValue(const KS::CKSString& key) const override
    {
        const auto block = m_store.Blocks().find(m_path);
        // OpenBlock does not check that its block exists, so a missing block shows only here, at
        // the first value read.
        if (block == m_store.Blocks().end())
            throw std::out_of_range("no block " + m_path);
        const auto value = block->second.find(key.c_str());
        if (value == block->second.end())
            throw std::out_of_range(std::string("no key ") + key.c_str());
        return value->second;
    }
    using KS::CKSReader::GetValue;

    std::unique_ptr<KS::CKSSelectiveReader> OpenBlock(const KS::CKSString& path, int) const override
    {
        return std::make_unique<TestReader>(m_store, TestStore::Join(m_path, path));
    }
    bool BlockExists(const KS::CKSString& path) const override
    {
        return m_store.Blocks().count(TestStore::Join(m_path, path)) != 0;
    }

private:
    const TestStore& m_store;
    std::string m_path;
};

class TestWriter : public KS::CKSSelectiveWriter {
public:
    TestWriter(TestStore& store, std::string path = "/") : m_store(store), m_path(std::move(path)) {}

    void SetValue(const KS::CKSString& key, const KS::CKSVariant& value) override
    {
        m_store.Blocks()[m_path].insert_or_assign(key.c_str(), value);
    }
    std::unique_ptr<KS::CKSSelectiveWriter> OpenBlock(const KS::CKSString& path, int) override
    {
        const std::string full = TestStore::Join(m_path, path);
        // The bare lookup creates the block, so BlockExists finds it even if no value is ever
        // written.
        m_store.Blocks()[full];
        return std::make_unique<TestWriter>(m_store, full);
    }

private:
    TestStore& m_store;
    std::string m_path;
};

} // namespace kstest
