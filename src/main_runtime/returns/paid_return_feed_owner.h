#pragma once

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;

// The owner of the echoes of the Main's own SALE_RETURN operations: each
// echoed row must be what the frozen payload sent, field by field, before it
// is kept as a projection. The return document's echo, once the upload is
// APPLIED, closes the return's workflow.
class MainPaidReturnFeedOwner {
public:
    explicit MainPaidReturnFeedOwner(MainStorage& storage) : storage_(storage) {}

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStorage& storage_;
};

}  // namespace tovera
