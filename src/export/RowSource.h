#pragma once
#include "sql/ResultStore.h"

class ResultCursor;

namespace Export {

// The rows an export writes, handed over a chunk at a time, so that a writer never needs more
// than one chunk in memory.
class RowSource
{
public:
    virtual ~RowSource() = default;
    // A store holding the result's columns (its rows, if any, are not read through it).
    virtual const ResultStore &header() const = 0;
    // The next rows, a store of header()'s columns that stays valid until the next call;
    // nullptr once every row was handed over. May throw what reading the rows throws.
    virtual const ResultStore *next() = 0;
};

// Every row of a store already read, as one chunk.
class StoreRows : public RowSource
{
public:
    explicit StoreRows(const ResultStore &store)
        : m_store(store)
    {}
    const ResultStore &header() const override { return m_store; }
    const ResultStore *next() override;

private:
    const ResultStore &m_store;
    bool m_done = false;
};

// The rows of a query as the cursor reads them, ChunkRows at a time.
class CursorRows : public RowSource
{
public:
    static constexpr int ChunkRows = 4096;
    explicit CursorRows(ResultCursor &cursor);
    const ResultStore &header() const override;
    const ResultStore *next() override;

private:
    ResultCursor &m_cursor;
    ResultStore m_chunk;
};

} // namespace Export
