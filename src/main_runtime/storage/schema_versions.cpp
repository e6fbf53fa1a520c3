/*
 * Keeps the SQL that builds the main database's schema, one ordered list of statements for each
 * version, and hands out the list of a given version; nothing here runs any SQL. Each list assumes
 * that the lists of the versions below it have already run, since later ones alter, index, drop or
 * read what earlier ones made. Within a list the order matters too: a table comes before its
 * indexes, its triggers and the rows put into it. Much of the store's behaviour lives in triggers,
 * so a plain write elsewhere may be refused, or may change a second table, because of a statement
 * here.
 */
#include "main_runtime/storage/schema_versions.h"

#include <array>
#include <stdexcept>

namespace tovera {
namespace {

// Frozen: every list below is what a released file of that version ran.
// Change nothing here; add a new version instead.

constexpr std::string_view version1[] = {
    "CREATE TABLE main_metadata(id INTEGER PRIMARY KEY CHECK(id=1),scope_key TEXT NOT NULL,"
    "last_sequence TEXT,incorporated_sequence TEXT NOT NULL DEFAULT '0',checkpoint_id TEXT)",
    "CREATE TABLE local_documents(kind TEXT NOT NULL, id TEXT NOT NULL, raw_json TEXT NOT NULL, "
    "PRIMARY KEY(kind,id))",
    "CREATE TABLE local_outbox(operation_id TEXT PRIMARY KEY,local_sequence TEXT NOT NULL UNIQUE,"
    "envelope BLOB NOT NULL)",
    "CREATE TABLE local_requests(actor_key TEXT NOT NULL,request_id TEXT NOT NULL,"
    "intent_hash TEXT NOT NULL,result_json TEXT NOT NULL,"
    "operation_id TEXT NOT NULL REFERENCES local_outbox(operation_id),"
    "PRIMARY KEY(actor_key,request_id))",
    "CREATE TABLE stock_baselines(lot_id TEXT PRIMARY KEY,quantity TEXT NOT NULL)",
    "CREATE TABLE local_effects(effect_id TEXT PRIMARY KEY,lot_id TEXT NOT NULL,delta TEXT NOT NULL,"
    "local_sequence TEXT NOT NULL,"
    "operation_id TEXT NOT NULL REFERENCES local_outbox(operation_id) DEFERRABLE INITIALLY DEFERRED)",
    "CREATE INDEX local_effects_lot ON local_effects(lot_id)",
};

// The added column is NOT NULL, so it needs its default: every envelope already stored becomes
// PENDING. The outbox trigger names three columns, which leaves cloud_state free to move: SET
// cloud_state='APPLIED' passes, while SET envelope=envelope is refused although nothing would
// change, because UPDATE OF looks at the columns named and not at their values. Requests and
// effects refuse an update of any column. RAISE(ABORT) undoes the failing statement only, so the
// caller still has to roll back the transaction around it.
constexpr std::string_view version2[] = {
    "ALTER TABLE local_outbox ADD COLUMN cloud_state TEXT NOT NULL DEFAULT 'PENDING' "
    "CHECK(cloud_state IN ('PENDING','APPLIED','REJECTED'))",
    "CREATE TRIGGER immutable_outbox BEFORE UPDATE OF operation_id,local_sequence,envelope ON local_outbox "
    "BEGIN SELECT RAISE(ABORT,'Immutable outbox envelope'); END",
    "CREATE TRIGGER immutable_request BEFORE UPDATE ON local_requests "
    "BEGIN SELECT RAISE(ABORT,'Immutable retained result'); END",
    "CREATE TRIGGER immutable_effect BEFORE UPDATE ON local_effects "
    "BEGIN SELECT RAISE(ABORT,'Immutable original stock effect'); END",
};

// The receipt trigger tests the status before the update, so a receipt can be rewritten until it
// is final, and the update that makes it final passes too. A receipt stored with some other status
// may be updated to APPLIED; the next update of it aborts, even one that writes the same values.
// The single sync state row is inserted here with both revisions at '0', so later code can update
// it without first asking whether it exists, and the CHECK keeps a second row out. A feed record
// takes its branch_revision for itself: another change with the same one is refused.
constexpr std::string_view version3[] = {
    "CREATE TABLE local_cloud_receipts(operation_id TEXT PRIMARY KEY REFERENCES local_outbox(operation_id),"
    "http_status INTEGER NOT NULL,status TEXT NOT NULL,raw_json TEXT NOT NULL)",
    "CREATE TRIGGER immutable_final_receipt BEFORE UPDATE ON local_cloud_receipts "
    "WHEN OLD.status IN ('APPLIED','REJECTED') "
    "BEGIN SELECT RAISE(ABORT,'Immutable finalized cloud receipt'); END",
    "CREATE TABLE local_sync_state(id INTEGER PRIMARY KEY CHECK(id=1),applied_revision TEXT NOT NULL,"
    "acknowledged_revision TEXT NOT NULL)",
    "INSERT INTO local_sync_state(id,applied_revision,acknowledged_revision) VALUES(1,'0','0')",
    "CREATE TABLE local_feed_records(change_id TEXT PRIMARY KEY,branch_revision TEXT NOT NULL UNIQUE,"
    "raw_json TEXT NOT NULL)",
    "CREATE TRIGGER immutable_feed_record BEFORE UPDATE ON local_feed_records "
    "BEGIN SELECT RAISE(ABORT,'Immutable feed record'); END",
};

// Where foreign keys are enforced, they set the order of an installation: the manifest goes into
// local_checkpoint_stage before its pages and before its installation row. Replica rows are
// checked only at commit, so they may be written ahead of the installation row in the same
// transaction, but a commit without that row fails. Since checkpoint_id leads their key, the rows
// of two checkpoints lie side by side, and a newer checkpoint adds rows instead of updating old
// ones, which the trigger refuses. Deletes are not refused here, but children must go before their
// parents.
constexpr std::string_view version4[] = {
    "CREATE TABLE local_checkpoint_requests(id TEXT PRIMARY KEY,raw_request TEXT NOT NULL)",
    "CREATE TRIGGER immutable_checkpoint_request BEFORE UPDATE ON local_checkpoint_requests "
    "BEGIN SELECT RAISE(ABORT,'Immutable checkpoint request'); END",
    "CREATE TABLE local_checkpoint_stage(id TEXT PRIMARY KEY,raw_manifest TEXT NOT NULL)",
    "CREATE TABLE local_checkpoint_pages(checkpoint_id TEXT NOT NULL REFERENCES local_checkpoint_stage(id),"
    "page_number INTEGER NOT NULL,raw_page TEXT NOT NULL,PRIMARY KEY(checkpoint_id,page_number))",
    "CREATE TABLE local_checkpoint_installations("
    "checkpoint_id TEXT PRIMARY KEY REFERENCES local_checkpoint_stage(id),installed_at TEXT NOT NULL)",
    "CREATE TABLE local_replica_rows(checkpoint_id TEXT NOT NULL "
    "REFERENCES local_checkpoint_installations(checkpoint_id) DEFERRABLE INITIALLY DEFERRED,"
    "kind TEXT NOT NULL,record_key TEXT NOT NULL,raw_json TEXT NOT NULL,"
    "PRIMARY KEY(checkpoint_id,kind,record_key))",
    "CREATE TRIGGER immutable_checkpoint_manifest BEFORE UPDATE ON local_checkpoint_stage "
    "BEGIN SELECT RAISE(ABORT,'Immutable checkpoint manifest'); END",
    "CREATE TRIGGER immutable_checkpoint_page BEFORE UPDATE ON local_checkpoint_pages "
    "BEGIN SELECT RAISE(ABORT,'Immutable checkpoint page'); END",
    "CREATE TRIGGER immutable_checkpoint_install BEFORE UPDATE ON local_checkpoint_installations "
    "BEGIN SELECT RAISE(ABORT,'Immutable installation receipt'); END",
    "CREATE TRIGGER immutable_replica_row BEFORE UPDATE ON local_replica_rows "
    "BEGIN SELECT RAISE(ABORT,'Immutable checkpoint generation'); END",
};

// Several columns here are written once: they start as NULL, may be filled, and then hold. With
// pause_json NULL, an update to some text passes; writing that same text again passes too, which
// lets a repeated step succeed; other text or NULL aborts. IS NOT is needed for this, as !=
// against NULL gives NULL, the trigger would not fire, and an answer could be cleared. Plain != is
// enough for the columns that are NOT NULL. An attempt's checkpoint_id is outside its trigger's
// column list, and runs, gates and runtime state have no trigger, so those can change freely.
constexpr std::string_view version5[] = {
    "CREATE TABLE local_business_gates(name TEXT PRIMARY KEY,owner TEXT NOT NULL)",
    "CREATE TABLE local_runtime_state(state_key TEXT PRIMARY KEY,raw_json TEXT NOT NULL)",
    "CREATE TABLE local_full_sync_runs(run_id TEXT PRIMARY KEY,context_json TEXT NOT NULL,"
    "attempt INTEGER NOT NULL,stage TEXT NOT NULL,raw_run TEXT)",
    "CREATE TABLE local_full_sync_attempts(run_id TEXT NOT NULL REFERENCES local_full_sync_runs(run_id),"
    "attempt INTEGER NOT NULL,pause_json TEXT,complete_json TEXT,checkpoint_id TEXT,"
    "PRIMARY KEY(run_id,attempt))",
    "CREATE TABLE local_full_sync_history(id INTEGER PRIMARY KEY,"
    "run_id TEXT NOT NULL REFERENCES local_full_sync_runs(run_id),raw_run TEXT NOT NULL)",
    "CREATE TABLE local_full_sync_actions(request_id TEXT PRIMARY KEY,"
    "run_id TEXT NOT NULL REFERENCES local_full_sync_runs(run_id),attempt INTEGER NOT NULL,"
    "kind TEXT NOT NULL,raw_request TEXT NOT NULL,raw_response TEXT)",
    "CREATE TRIGGER immutable_sync_attempt BEFORE UPDATE OF pause_json,complete_json "
    "ON local_full_sync_attempts "
    "WHEN (OLD.pause_json IS NOT NULL AND OLD.pause_json IS NOT NEW.pause_json) OR "
    "(OLD.complete_json IS NOT NULL AND OLD.complete_json IS NOT NEW.complete_json) "
    "BEGIN SELECT RAISE(ABORT,'Immutable Full Sync submission'); END",
    "CREATE TRIGGER immutable_sync_action BEFORE UPDATE OF run_id,attempt,kind,raw_request,raw_response "
    "ON local_full_sync_actions "
    "WHEN OLD.run_id!=NEW.run_id OR OLD.attempt!=NEW.attempt OR OLD.kind!=NEW.kind OR "
    "OLD.raw_request!=NEW.raw_request OR "
    "(OLD.raw_response IS NOT NULL AND OLD.raw_response IS NOT NEW.raw_response) "
    "BEGIN SELECT RAISE(ABORT,'Immutable Full Sync action'); END",
};

// A piece of work has a fixed identity and a moving part, raw_latest and state. The trigger has no
// WHEN, so an update that merely names an identity column aborts even with the value unchanged;
// progress must set raw_latest and state alone, also in the DO UPDATE of an upsert. The history
// table has no key over kind and work_key, so one piece of work can have many rows there, told
// apart by id. No foreign key ties history to the work, so removing a work row leaves its history
// behind.
constexpr std::string_view version6[] = {
    "CREATE TABLE local_required_work(kind TEXT NOT NULL,work_key TEXT NOT NULL,work_id TEXT NOT NULL,"
    "identity_json TEXT NOT NULL,raw_latest TEXT NOT NULL,state TEXT NOT NULL,PRIMARY KEY(kind,work_key))",
    "CREATE TABLE local_required_history(id INTEGER PRIMARY KEY,kind TEXT NOT NULL,"
    "work_key TEXT NOT NULL,raw_json TEXT NOT NULL)",
    "CREATE TRIGGER immutable_required_identity BEFORE UPDATE OF kind,work_key,work_id,identity_json "
    "ON local_required_work "
    "BEGIN SELECT RAISE(ABORT,'Immutable required-work identity'); END",
};

// A report is stored with its request before there is an answer, and raw_response stays NULL until
// one is written. The trigger runs at every update and lets its WHEN decide, so an update that
// names all columns passes as long as only the empty response is filled. The UNIQUE rule gives
// each attempt one report: for the same effect and session, attempt 1 and attempt 2 can both be
// stored, but a second row for attempt 1 is refused whatever its report_id. The effect_id has no
// foreign key, so a report does not need a row of that effect in this database.
constexpr std::string_view version7[] = {
    "CREATE TABLE local_source_incorporation_reports(report_id TEXT PRIMARY KEY,effect_id TEXT NOT NULL,"
    "session_id TEXT NOT NULL,attempt INTEGER NOT NULL,raw_request TEXT NOT NULL,raw_response TEXT,"
    "UNIQUE(effect_id,session_id,attempt))",
    "CREATE TRIGGER immutable_source_report BEFORE UPDATE ON local_source_incorporation_reports "
    "WHEN OLD.report_id!=NEW.report_id OR OLD.effect_id!=NEW.effect_id OR "
    "OLD.session_id!=NEW.session_id OR OLD.attempt!=NEW.attempt OR OLD.raw_request!=NEW.raw_request OR "
    "(OLD.raw_response IS NOT NULL AND OLD.raw_response IS NOT NEW.raw_response) "
    "BEGIN SELECT RAISE(ABORT,'Immutable original source report'); END",
};

// The command itself is fixed when it is inserted, while two pieces of evidence can arrive later,
// each written once and on its own. Neither waits for the other: feed_json may be filled while
// ack_json is still NULL, and the acknowledgement can follow in a later update. Once ack_json
// holds a text, an update that sets feed_json still passes if it leaves ack_json as it is, but one
// that puts different text or NULL there aborts as a whole, and its feed_json is not stored
// either.
constexpr std::string_view version8[] = {
    "CREATE TABLE local_payment_commands(change_id TEXT PRIMARY KEY,identity_json TEXT NOT NULL,"
    "raw_command TEXT NOT NULL,ack_json TEXT,feed_json TEXT)",
    "CREATE TRIGGER immutable_payment_command BEFORE UPDATE ON local_payment_commands "
    "WHEN OLD.change_id!=NEW.change_id OR OLD.identity_json!=NEW.identity_json OR "
    "OLD.raw_command!=NEW.raw_command OR "
    "(OLD.ack_json IS NOT NULL AND OLD.ack_json IS NOT NEW.ack_json) OR "
    "(OLD.feed_json IS NOT NULL AND OLD.feed_json IS NOT NEW.feed_json) "
    "BEGIN SELECT RAISE(ABORT,'Immutable payment command evidence'); END",
};

// A NULL raw_response is the only sign in this table that a request has no answer, and
// legacyCountEditOutcomesStatement below picks its rows by exactly that. Storing an empty text
// instead would therefore count as an answer. The count_id is not unique, so one count can have
// many requests. The outcomes of version12 refer to request_id, and the trigger here keeps that id
// from changing under them.
constexpr std::string_view version9[] = {
    "CREATE TABLE local_count_editor_requests(request_id TEXT PRIMARY KEY,count_id TEXT NOT NULL,"
    "kind TEXT NOT NULL,raw_request TEXT NOT NULL,raw_response TEXT)",
    "CREATE TRIGGER immutable_count_editor_request BEFORE UPDATE ON local_count_editor_requests "
    "WHEN OLD.request_id!=NEW.request_id OR OLD.count_id!=NEW.count_id OR OLD.kind!=NEW.kind OR "
    "OLD.raw_request!=NEW.raw_request OR "
    "(OLD.raw_response IS NOT NULL AND OLD.raw_response IS NOT NEW.raw_response) "
    "BEGIN SELECT RAISE(ABORT,'Immutable Count editor request/result'); END",
};

// This table takes inserts only: one trigger refuses updates and the other refuses deletes. With
// pharmacy_product_id as the key, a product gets one item for good, and a second plain insert for
// it fails even under another command. The reference to the outbox is deferred, so the item may be
// written before its envelope inside one transaction, as long as both are there at commit. Where
// foreign keys are enforced, the kept item in turn holds its envelope in place, since deleting the
// envelope would leave the reference open.
constexpr std::string_view version10[] = {
    "CREATE TABLE local_initialization_items(pharmacy_product_id TEXT PRIMARY KEY,command_id TEXT NOT NULL,"
    "operation_id TEXT NOT NULL REFERENCES local_outbox(operation_id) DEFERRABLE INITIALLY DEFERRED,"
    "raw_json TEXT NOT NULL)",
    "CREATE TRIGGER immutable_initialization_item BEFORE UPDATE ON local_initialization_items "
    "BEGIN SELECT RAISE(ABORT,'Immutable initialization evidence'); END",
    "CREATE TRIGGER retained_initialization_item BEFORE DELETE ON local_initialization_items "
    "BEGIN SELECT RAISE(ABORT,'Initialization evidence must be retained'); END",
};

// A count is settled by one row that can be neither changed nor taken away, so the writer must
// have the final proof in hand when it inserts: there is no pending form to fill in later, and
// raw_proof may not be NULL. A second settlement of the same count fails on the primary key, also
// when it comes from another run. The run_id is plain text without a reference to
// local_full_sync_runs, so the proof does not depend on that run's row being there.
constexpr std::string_view version11[] = {
    "CREATE TABLE local_count_settlements(count_id TEXT PRIMARY KEY,run_id TEXT NOT NULL,"
    "raw_proof TEXT NOT NULL)",
    "CREATE TRIGGER immutable_count_settlement BEFORE UPDATE ON local_count_settlements "
    "BEGIN SELECT RAISE(ABORT,'Immutable Count settlement proof'); END",
    "CREATE TRIGGER retained_count_settlement BEFORE DELETE ON local_count_settlements "
    "BEGIN SELECT RAISE(ABORT,'Count settlement proof must be retained'); END",
};

// Outcomes form a log: a request's state moves by adding a row, never by editing one. A request
// that was PREPARED and then CONFIRMED has two rows, and the one with the higher id is the later.
// Ids that SQLite gives out keep rising here because no row can be deleted. The CHECK holds the
// full set of states, so a new state needs a later version that changes the table before code may
// write it. Requests already stored get no row from this list; legacyCountEditOutcomesStatement
// covers those without an answer.
constexpr std::string_view version12[] = {
    "CREATE TABLE local_count_editor_outcomes(id INTEGER PRIMARY KEY,"
    "request_id TEXT NOT NULL REFERENCES local_count_editor_requests(request_id),"
    "state TEXT NOT NULL CHECK(state IN ('PREPARED','UNKNOWN','REJECTED','CONFIRMED')),"
    "http_status INTEGER,raw_response TEXT,detail TEXT)",
    "CREATE TRIGGER immutable_count_edit_outcome BEFORE UPDATE ON local_count_editor_outcomes "
    "BEGIN SELECT RAISE(ABORT,'Immutable Count edit outcome'); END",
    "CREATE TRIGGER retained_count_edit_outcome BEFORE DELETE ON local_count_editor_outcomes "
    "BEGIN SELECT RAISE(ABORT,'Count edit outcomes must be retained'); END",
};

// The key joins actor and request, so two actors may use the same request_id without clashing,
// while a repeat by one actor meets the row already there and can be compared with its
// identity_json. The operation_id is unique by itself: actor A with request 1 and actor B with
// request 1 are two intents and need two operations. It is not declared as a reference to
// local_outbox, so an intent can be committed before any envelope exists for it, unlike the
// deferred references of the tables that hold evidence.
constexpr std::string_view version13[] = {
    "CREATE TABLE local_sale_intents(actor_key TEXT NOT NULL,request_id TEXT NOT NULL,"
    "operation_type TEXT NOT NULL,identity_json TEXT NOT NULL,operation_id TEXT NOT NULL UNIQUE,"
    "PRIMARY KEY(actor_key,request_id))",
    "CREATE TRIGGER immutable_sale_intent BEFORE UPDATE ON local_sale_intents "
    "BEGIN SELECT RAISE(ABORT,'Immutable sale intent'); END",
    "CREATE TRIGGER retained_sale_intent BEFORE DELETE ON local_sale_intents "
    "BEGIN SELECT RAISE(ABORT,'Sale intent must be retained'); END",
};

// An order may have several captures, since only id is unique and order_id is an ordinary column;
// the index that finds them by order comes in version25. A capture cannot be corrected or
// withdrawn in place, so whatever follows it has to be recorded elsewhere or as a further row with
// its own id. The envelope named by operation_id is checked at commit, which allows capture and
// envelope in either order within a transaction but not in two separate ones.
constexpr std::string_view version14[] = {
    "CREATE TABLE local_payment_captures(id TEXT PRIMARY KEY,order_id TEXT NOT NULL,"
    "operation_id TEXT NOT NULL REFERENCES local_outbox(operation_id) DEFERRABLE INITIALLY DEFERRED,"
    "raw_json TEXT NOT NULL)",
    "CREATE TRIGGER immutable_payment_capture BEFORE UPDATE ON local_payment_captures "
    "BEGIN SELECT RAISE(ABORT,'Immutable payment capture'); END",
    "CREATE TRIGGER retained_payment_capture BEFORE DELETE ON local_payment_captures "
    "BEGIN SELECT RAISE(ABORT,'Payment evidence must be retained'); END",
};

// Two tables with opposite rules work together. The row of a business date carries a running
// last_counter and may be updated, while a number once given to a request is fixed and kept. The
// request_id key lets a repeated request find the number it already has, order_id allows one
// number to an order, and order_number is unique over all dates and not just within its day. The
// counter is TEXT, so it must be compared as a number: as text, '10' sorts before '9'.
constexpr std::string_view version15[] = {
    "CREATE TABLE local_order_number_days(business_date TEXT PRIMARY KEY,branch_code TEXT NOT NULL,"
    "last_counter TEXT NOT NULL)",
    "CREATE TABLE local_order_numbers(request_id TEXT PRIMARY KEY,order_id TEXT NOT NULL UNIQUE,"
    "business_date TEXT NOT NULL,branch_code TEXT NOT NULL,order_number TEXT NOT NULL UNIQUE)",
    "CREATE TRIGGER immutable_order_number BEFORE UPDATE ON local_order_numbers "
    "BEGIN SELECT RAISE(ABORT,'Immutable order number'); END",
    "CREATE TRIGGER retained_order_number BEFORE DELETE ON local_order_numbers "
    "BEGIN SELECT RAISE(ABORT,'Order number allocation must be retained'); END",
};

// An intent keeps the payload and context as they came, next to the schema_version they were
// written under, because no later step can rewrite them into a newer shape. The metadata rows are
// keyed by kind and id and must have their envelope by commit; the intent names an operation
// without such a reference. From version26 on, an index reads a member out of the metadata's
// raw_json, so a row whose text is not valid JSON can no longer be inserted, and one already
// stored would make that upgrade fail.
constexpr std::string_view version16[] = {
    "CREATE TABLE local_receipt_intents(actor_key TEXT NOT NULL,request_id TEXT NOT NULL,"
    "operation_id TEXT NOT NULL UNIQUE,schema_version TEXT NOT NULL,raw_payload TEXT NOT NULL,"
    "raw_context TEXT NOT NULL,PRIMARY KEY(actor_key,request_id))",
    "CREATE TRIGGER immutable_receipt_intent BEFORE UPDATE ON local_receipt_intents "
    "BEGIN SELECT RAISE(ABORT,'Immutable original receipt intent'); END",
    "CREATE TRIGGER retained_receipt_intent BEFORE DELETE ON local_receipt_intents "
    "BEGIN SELECT RAISE(ABORT,'Receipt intent must be retained'); END",
    "CREATE TABLE local_receipt_metadata(kind TEXT NOT NULL,id TEXT NOT NULL,raw_json TEXT NOT NULL,"
    "operation_id TEXT NOT NULL REFERENCES local_outbox(operation_id) DEFERRABLE INITIALLY DEFERRED,"
    "PRIMARY KEY(kind,id))",
    "CREATE TRIGGER immutable_receipt_metadata BEFORE UPDATE ON local_receipt_metadata "
    "BEGIN SELECT RAISE(ABORT,'Immutable provisional receipt identity'); END",
    "CREATE TRIGGER retained_receipt_metadata BEFORE DELETE ON local_receipt_metadata "
    "BEGIN SELECT RAISE(ABORT,'Receipt identity must be retained'); END",
};

// A paid return is split by what may change. The intent, the authorizations, the history and the
// refunds take inserts only, and everything that moves sits in local_paid_return_state, one row
// for each intent. The intent goes in first, because state, authorizations and history refer to it
// at once and not at commit. A preparation may have several authorizations; the authorization_id
// in the state is plain text, so the schema does not check that it names one of them.
// AUTOINCREMENT keeps a history sequence from being used twice, so ascending order is the order of
// insertion.
constexpr std::string_view version17[] = {
    "CREATE TABLE local_paid_return_refunds(id TEXT PRIMARY KEY,return_id TEXT NOT NULL,"
    "operation_id TEXT NOT NULL REFERENCES local_outbox(operation_id) DEFERRABLE INITIALLY DEFERRED,"
    "raw_json TEXT NOT NULL)",
    "CREATE TRIGGER immutable_return_refund BEFORE UPDATE ON local_paid_return_refunds "
    "BEGIN SELECT RAISE(ABORT,'Immutable refund evidence'); END",
    "CREATE TRIGGER retained_return_refund BEFORE DELETE ON local_paid_return_refunds "
    "BEGIN SELECT RAISE(ABORT,'Refund evidence must be retained'); END",
    "CREATE TABLE local_paid_return_intents(id TEXT PRIMARY KEY,order_id TEXT NOT NULL,"
    "session_id TEXT NOT NULL,raw_intent TEXT NOT NULL,intent_hash TEXT NOT NULL)",
    "CREATE TRIGGER immutable_paid_return_intent BEFORE UPDATE ON local_paid_return_intents "
    "BEGIN SELECT RAISE(ABORT,'Immutable paid return intent'); END",
    "CREATE TRIGGER retained_paid_return_intent BEFORE DELETE ON local_paid_return_intents "
    "BEGIN SELECT RAISE(ABORT,'Paid return intent must be retained'); END",
    "CREATE TABLE local_paid_return_state(id TEXT PRIMARY KEY REFERENCES local_paid_return_intents(id),"
    "stage TEXT NOT NULL,raw_preparation TEXT,authorization_id TEXT,execution_started_at TEXT,"
    "raw_claim_payload TEXT)",
    "CREATE TABLE local_paid_return_authorizations(id TEXT PRIMARY KEY,"
    "preparation_id TEXT NOT NULL REFERENCES local_paid_return_intents(id),raw_json TEXT NOT NULL)",
    "CREATE TRIGGER immutable_return_authorization BEFORE UPDATE ON local_paid_return_authorizations "
    "BEGIN SELECT RAISE(ABORT,'Immutable return authorization'); END",
    "CREATE TRIGGER retained_return_authorization BEFORE DELETE ON local_paid_return_authorizations "
    "BEGIN SELECT RAISE(ABORT,'Return authorization must be retained'); END",
    "CREATE TABLE local_paid_return_history(sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
    "preparation_id TEXT NOT NULL REFERENCES local_paid_return_intents(id),kind TEXT NOT NULL,"
    "raw_json TEXT NOT NULL)",
    "CREATE TRIGGER immutable_return_history BEFORE UPDATE ON local_paid_return_history "
    "BEGIN SELECT RAISE(ABORT,'Immutable return history'); END",
    "CREATE TRIGGER retained_return_history BEFORE DELETE ON local_paid_return_history "
    "BEGIN SELECT RAISE(ABORT,'Return history must be retained'); END",
};

// Here retry_count is part of the key, so a retry is a new row and not a change to the old one:
// command C at retry 0 and command C at retry 1 are both kept, and each needs an operation_id of
// its own. A bucket effect extends one row of local_effects under the same effect_id, so an effect
// has at most one. Effects stored earlier have none, and a reader that joins the two must allow
// for that. The deferred reference lets the two rows be written in either order within a
// transaction.
constexpr std::string_view version18[] = {
    "CREATE TABLE local_main_command_intents(actor_key TEXT NOT NULL,command_id TEXT NOT NULL,"
    "retry_count INTEGER NOT NULL,operation_id TEXT NOT NULL UNIQUE,command_identity TEXT NOT NULL,"
    "raw_application TEXT NOT NULL,PRIMARY KEY(actor_key,command_id,retry_count))",
    "CREATE TRIGGER immutable_main_command_intent BEFORE UPDATE ON local_main_command_intents "
    "BEGIN SELECT RAISE(ABORT,'Immutable Main command intent'); END",
    "CREATE TRIGGER retained_main_command_intent BEFORE DELETE ON local_main_command_intents "
    "BEGIN SELECT RAISE(ABORT,'Main command intent must be retained'); END",
    "CREATE TABLE local_bucket_effects("
    "effect_id TEXT PRIMARY KEY REFERENCES local_effects(effect_id) DEFERRABLE INITIALLY DEFERRED,"
    "hold_delta TEXT NOT NULL,quarantine_delta TEXT NOT NULL)",
    "CREATE TRIGGER immutable_bucket_effect BEFORE UPDATE ON local_bucket_effects "
    "BEGIN SELECT RAISE(ABORT,'Immutable bucket effect'); END",
};

// The effect_id key makes applying an effect a one-time act: a second insert for it fails, which
// also stops whatever shares its transaction if the caller rolls back. The application must be
// stored before a report on it, as the report's reference is checked at once; the reports of
// version7 have no such tie. As there, a report waits with raw_response NULL and takes one answer.
// Deltas and sequences are TEXT, so '0.10' comes back with the same digits, but sums and
// comparisons need a conversion first.
constexpr std::string_view version19[] = {
    "CREATE TABLE local_source_effect_applications(effect_id TEXT PRIMARY KEY,identity_json TEXT NOT NULL,"
    "payload_hash TEXT NOT NULL,raw_payload TEXT NOT NULL,lot_id TEXT NOT NULL,"
    "physical_delta TEXT NOT NULL,hold_delta TEXT NOT NULL,session_id TEXT NOT NULL,"
    "applied_at TEXT NOT NULL,after_sequence TEXT NOT NULL)",
    "CREATE TRIGGER immutable_source_application BEFORE UPDATE ON local_source_effect_applications "
    "BEGIN SELECT RAISE(ABORT,'Immutable original source application'); END",
    "CREATE TRIGGER retained_source_application BEFORE DELETE ON local_source_effect_applications "
    "BEGIN SELECT RAISE(ABORT,'Source effect evidence must be retained'); END",
    "CREATE TABLE local_source_applied_reports(report_id TEXT PRIMARY KEY,"
    "effect_id TEXT NOT NULL REFERENCES local_source_effect_applications(effect_id),"
    "session_id TEXT NOT NULL,attempt INTEGER NOT NULL,raw_request TEXT NOT NULL,raw_response TEXT,"
    "UNIQUE(effect_id,session_id,attempt))",
    "CREATE TRIGGER immutable_source_applied_report BEFORE UPDATE ON local_source_applied_reports "
    "WHEN OLD.report_id!=NEW.report_id OR OLD.effect_id!=NEW.effect_id OR "
    "OLD.session_id!=NEW.session_id OR OLD.attempt!=NEW.attempt OR OLD.raw_request!=NEW.raw_request OR "
    "(OLD.raw_response IS NOT NULL AND OLD.raw_response IS NOT NEW.raw_response) "
    "BEGIN SELECT RAISE(ABORT,'Immutable source APPLIED report'); END",
};

// Each kind of medical data has a pair of tables, a plain one and a _next one of the same shape,
// so a new set can be filled without touching the one being read. The two must keep the same
// columns, which is why later versions alter both. The usage type index exists on both as well, so
// either can serve the same lookups. The parts table has no twin: it holds one row for each part
// with the version it was taken at. References such as effect_ids are plain text without foreign
// keys, so parts can be replaced independently.
constexpr std::string_view version20[] = {
    "CREATE TABLE local_medical_products(product_id TEXT PRIMARY KEY,usage_type TEXT,"
    "effect_ids TEXT NOT NULL,ingredients TEXT NOT NULL,description_en TEXT,description_ar TEXT,"
    "version TEXT NOT NULL)",
    "CREATE INDEX local_medical_products_usage_type ON local_medical_products(usage_type)",
    "CREATE TABLE local_medical_ingredients(ingredient_id TEXT PRIMARY KEY,name_en TEXT NOT NULL,"
    "name_ar TEXT,medical_effect_en TEXT,medical_effect_ar TEXT,side_effects_en TEXT,"
    "side_effects_ar TEXT,effect_ids TEXT NOT NULL,version TEXT NOT NULL)",
    "CREATE TABLE local_medical_effects(effect_id TEXT PRIMARY KEY,name_en TEXT NOT NULL,name_ar TEXT)",
    "CREATE TABLE local_medical_usage_types(code TEXT PRIMARY KEY,name_en TEXT NOT NULL,name_ar TEXT,"
    "position INTEGER NOT NULL)",
    "CREATE TABLE local_medical_parts(part TEXT PRIMARY KEY,version TEXT NOT NULL,"
    "downloaded_at TEXT NOT NULL,row_count INTEGER NOT NULL)",
    "CREATE TABLE local_medical_products_next(product_id TEXT PRIMARY KEY,usage_type TEXT,"
    "effect_ids TEXT NOT NULL,ingredients TEXT NOT NULL,description_en TEXT,description_ar TEXT,"
    "version TEXT NOT NULL)",
    "CREATE INDEX local_medical_products_next_usage_type ON local_medical_products_next(usage_type)",
    "CREATE TABLE local_medical_ingredients_next(ingredient_id TEXT PRIMARY KEY,name_en TEXT NOT NULL,"
    "name_ar TEXT,medical_effect_en TEXT,medical_effect_ar TEXT,side_effects_en TEXT,"
    "side_effects_ar TEXT,effect_ids TEXT NOT NULL,version TEXT NOT NULL)",
    "CREATE TABLE local_medical_effects_next(effect_id TEXT PRIMARY KEY,name_en TEXT NOT NULL,"
    "name_ar TEXT)",
    "CREATE TABLE local_medical_usage_types_next(code TEXT PRIMARY KEY,name_en TEXT NOT NULL,"
    "name_ar TEXT,position INTEGER NOT NULL)",
};

// Depending on what a file has been through, its _next tables may be present or gone. IF NOT
// EXISTS handles both: it creates what is missing and leaves a present table alone, without
// comparing columns. Only then can name_ar be added to both product tables, since ALTER TABLE
// fails on a missing one. Product rows already stored get NULL in the new column, so the last
// statement replaces the version noted for PRODUCTS with a marker: the part no longer claims the
// version it was downloaded at. Without a PRODUCTS row that update changes nothing.
constexpr std::string_view version21[] = {
    "CREATE TABLE IF NOT EXISTS local_medical_products_next(product_id TEXT PRIMARY KEY,usage_type TEXT,"
    "effect_ids TEXT NOT NULL,ingredients TEXT NOT NULL,description_en TEXT,description_ar TEXT,"
    "version TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS local_medical_products_next_usage_type "
    "ON local_medical_products_next(usage_type)",
    "CREATE TABLE IF NOT EXISTS local_medical_ingredients_next(ingredient_id TEXT PRIMARY KEY,"
    "name_en TEXT NOT NULL,name_ar TEXT,medical_effect_en TEXT,medical_effect_ar TEXT,"
    "side_effects_en TEXT,side_effects_ar TEXT,effect_ids TEXT NOT NULL,version TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS local_medical_effects_next(effect_id TEXT PRIMARY KEY,"
    "name_en TEXT NOT NULL,name_ar TEXT)",
    "CREATE TABLE IF NOT EXISTS local_medical_usage_types_next(code TEXT PRIMARY KEY,"
    "name_en TEXT NOT NULL,name_ar TEXT,position INTEGER NOT NULL)",
    "ALTER TABLE local_medical_products ADD COLUMN name_ar TEXT",
    "ALTER TABLE local_medical_products_next ADD COLUMN name_ar TEXT",
    "UPDATE local_medical_parts SET version='before-name_ar' WHERE part='PRODUCTS'",
};

// An interaction names its subject ingredient and has two nullable object columns, an ingredient
// and an effect; the table sets no condition between them, so a reader must allow for NULL in
// either. Tag rules are keyed by an ordered pair: (X,Y) and (Y,X) are different rows, and a lookup
// has to mind the order. An ingredient can have several roles for one enzyme, as the role is in
// the key. Adding systemic leaves NULL in stored usage types, so the noted version of USAGE_TYPES
// is replaced, as version21 does for PRODUCTS.
constexpr std::string_view version22[] = {
    "CREATE TABLE local_medical_interactions(id TEXT PRIMARY KEY,subject_ingredient_id TEXT NOT NULL,"
    "object_ingredient_id TEXT,object_effect_id TEXT,kind TEXT NOT NULL,severity TEXT NOT NULL,"
    "mechanism TEXT,effect_en TEXT NOT NULL,effect_ar TEXT,advice_en TEXT,advice_ar TEXT)",
    "CREATE INDEX local_medical_interactions_subject "
    "ON local_medical_interactions(subject_ingredient_id)",
    "CREATE INDEX local_medical_interactions_object_ingredient "
    "ON local_medical_interactions(object_ingredient_id)",
    "CREATE INDEX local_medical_interactions_object_effect "
    "ON local_medical_interactions(object_effect_id)",
    "CREATE TABLE local_medical_interactions_next(id TEXT PRIMARY KEY,"
    "subject_ingredient_id TEXT NOT NULL,object_ingredient_id TEXT,object_effect_id TEXT,"
    "kind TEXT NOT NULL,severity TEXT NOT NULL,mechanism TEXT,effect_en TEXT NOT NULL,effect_ar TEXT,"
    "advice_en TEXT,advice_ar TEXT)",
    "CREATE INDEX local_medical_interactions_next_subject "
    "ON local_medical_interactions_next(subject_ingredient_id)",
    "CREATE INDEX local_medical_interactions_next_object_ingredient "
    "ON local_medical_interactions_next(object_ingredient_id)",
    "CREATE INDEX local_medical_interactions_next_object_effect "
    "ON local_medical_interactions_next(object_effect_id)",
    "CREATE TABLE local_medical_enzyme_roles(ingredient_id TEXT NOT NULL,enzyme TEXT NOT NULL,"
    "role TEXT NOT NULL,PRIMARY KEY(ingredient_id,enzyme,role))",
    "CREATE TABLE local_medical_enzyme_roles_next(ingredient_id TEXT NOT NULL,enzyme TEXT NOT NULL,"
    "role TEXT NOT NULL,PRIMARY KEY(ingredient_id,enzyme,role))",
    "CREATE TABLE local_medical_tag_names(tag_code TEXT PRIMARY KEY,name_en TEXT NOT NULL,name_ar TEXT)",
    "CREATE TABLE local_medical_tag_names_next(tag_code TEXT PRIMARY KEY,name_en TEXT NOT NULL,"
    "name_ar TEXT)",
    "CREATE TABLE local_medical_tag_rules(tag_a TEXT NOT NULL,tag_b TEXT NOT NULL,kind TEXT NOT NULL,"
    "severity TEXT NOT NULL,text_en TEXT NOT NULL,text_ar TEXT,advice_en TEXT,advice_ar TEXT,"
    "PRIMARY KEY(tag_a,tag_b))",
    "CREATE TABLE local_medical_tag_rules_next(tag_a TEXT NOT NULL,tag_b TEXT NOT NULL,"
    "kind TEXT NOT NULL,severity TEXT NOT NULL,text_en TEXT NOT NULL,text_ar TEXT,advice_en TEXT,"
    "advice_ar TEXT,PRIMARY KEY(tag_a,tag_b))",
    "CREATE TABLE local_medical_effect_tags(ingredient_id TEXT NOT NULL,tag_code TEXT NOT NULL,"
    "PRIMARY KEY(ingredient_id,tag_code))",
    "CREATE TABLE local_medical_effect_tags_next(ingredient_id TEXT NOT NULL,tag_code TEXT NOT NULL,"
    "PRIMARY KEY(ingredient_id,tag_code))",
    "ALTER TABLE local_medical_usage_types ADD COLUMN systemic INTEGER",
    "ALTER TABLE local_medical_usage_types_next ADD COLUMN systemic INTEGER",
    "UPDATE local_medical_parts SET version='before-systemic' WHERE part='USAGE_TYPES'",
};

// A shift has one row here, and unlike most evidence tables it has no trigger, so that row can be
// updated in place along with its revision; earlier values are not kept in this table. The
// shift_count_id is unique over all shifts. Counted and expected cash are both stored, each as
// text, so a difference has to be worked out from the two as numbers. Where an update points the
// row at another operation, that envelope must exist by commit, as it must for an insert.
constexpr std::string_view version23[] = {
    "CREATE TABLE local_shift_counts(shift_id TEXT PRIMARY KEY,revision INTEGER NOT NULL,"
    "shift_count_id TEXT NOT NULL UNIQUE,counted_cash TEXT NOT NULL,saved_at TEXT NOT NULL,"
    "expected_cash TEXT NOT NULL,"
    "operation_id TEXT NOT NULL REFERENCES local_outbox(operation_id) DEFERRABLE INITIALLY DEFERRED)",
};

// The stage table has the same columns as the live rows, so a set can be gathered there over
// several steps and then copied across by key. The state row is inserted with its three cursors
// NULL, which a reader must take as nothing recorded yet. The triggers of version33 count writes
// to local_catalogue_rows and changes of cursor, but not writes to the stage or to stage_cursor
// and stage_after: filling the stage leaves the kept counter choices valid, and moving rows into
// the live table makes them stale.
constexpr std::string_view version24[] = {
    "CREATE TABLE local_catalogue_rows(kind TEXT NOT NULL,record_key TEXT NOT NULL,"
    "group_key TEXT NOT NULL,raw_json TEXT NOT NULL,PRIMARY KEY(kind,record_key))",
    "CREATE INDEX local_catalogue_rows_group ON local_catalogue_rows(group_key)",
    "CREATE TABLE local_catalogue_stage(kind TEXT NOT NULL,record_key TEXT NOT NULL,"
    "group_key TEXT NOT NULL,raw_json TEXT NOT NULL,PRIMARY KEY(kind,record_key))",
    "CREATE INDEX local_catalogue_stage_group ON local_catalogue_stage(group_key)",
    "CREATE TABLE local_catalogue_state(id INTEGER PRIMARY KEY CHECK(id=1),cursor TEXT,"
    "stage_cursor TEXT,stage_after TEXT)",
    "INSERT INTO local_catalogue_state(id) VALUES(1)",
};

// Reads that a year of sales would otherwise make whole scans: the envelopes
// still to upload (the same transaction that stores a receipt moves its
// envelope's cloud_state), one order's payment captures, and the stored
// results that name one order.
//
// The sale catalogue finds its rows by these members where they are stored,
// never holding a copy of them all.
constexpr std::string_view version25[] = {
    "CREATE INDEX local_outbox_unapplied ON local_outbox(length(local_sequence),local_sequence) "
    "WHERE cloud_state<>'APPLIED'",
    "CREATE INDEX local_payment_captures_order ON local_payment_captures(order_id)",
    "CREATE INDEX local_requests_order ON local_requests(json_extract(result_json,'$.order_id')) "
    "WHERE json_type(result_json,'$.order_id')='text'",
    "CREATE INDEX local_replica_rows_id ON local_replica_rows(lower(json_extract(raw_json,'$.id')))",
    "CREATE INDEX local_replica_rows_stock ON local_replica_rows(json_extract(raw_json,'$.branch_batch_stock_id')) "
    "WHERE json_extract(raw_json,'$.branch_batch_stock_id') IS NOT NULL",
    "CREATE INDEX local_replica_rows_product ON local_replica_rows(json_extract(raw_json,'$.product_id')) "
    "WHERE json_extract(raw_json,'$.product_id') IS NOT NULL",
    "CREATE INDEX local_replica_rows_pharmacy_product ON "
    "local_replica_rows(json_extract(raw_json,'$.pharmacy_product_id')) "
    "WHERE json_extract(raw_json,'$.pharmacy_product_id') IS NOT NULL",
    "CREATE INDEX local_catalogue_rows_id ON local_catalogue_rows(lower(json_extract(raw_json,'$.id')))",
    "CREATE INDEX local_catalogue_rows_product ON local_catalogue_rows(json_extract(raw_json,'$.product_id')) "
    "WHERE json_extract(raw_json,'$.product_id') IS NOT NULL",
    "CREATE INDEX local_catalogue_rows_pharmacy_product ON "
    "local_catalogue_rows(json_extract(raw_json,'$.pharmacy_product_id')) "
    "WHERE json_extract(raw_json,'$.pharmacy_product_id') IS NOT NULL",
};

// The stocks of a batch, which the counter's first-expiry check asks for at
// every sale, and the provisional lots of a stock, which each stock echo reads
// (compared ignoring ASCII case, as stock ids are).
constexpr std::string_view version26[] = {
    "CREATE INDEX local_replica_rows_batch ON "
    "local_replica_rows(json_extract(raw_json,'$.manufacturing_batch_id')) "
    "WHERE json_extract(raw_json,'$.manufacturing_batch_id') IS NOT NULL",
    "CREATE INDEX local_receipt_metadata_stock ON "
    "local_receipt_metadata(kind,lower(json_extract(raw_json,'$.branch_batch_stock_id')))",
};

// The highest counter of each order-number prefix, so that numbering reads
// only what was written since the last number instead of every order ever
// stored. Every write of an order document or a checkpoint order row lists it
// to be read at the next number; an upgraded file lists everything it holds.
constexpr std::string_view version27[] = {
    "CREATE TABLE local_order_number_marks(prefix TEXT PRIMARY KEY,highest TEXT NOT NULL)",
    "CREATE TABLE local_unmarked_order_documents(kind TEXT NOT NULL,id TEXT NOT NULL,PRIMARY KEY(kind,id))",
    "CREATE TABLE local_unmarked_order_rows(checkpoint_id TEXT NOT NULL,kind TEXT NOT NULL,"
    "record_key TEXT NOT NULL,PRIMARY KEY(checkpoint_id,kind,record_key))",
    "CREATE TRIGGER unmarked_order_document AFTER INSERT ON local_documents "
    "WHEN NEW.kind IN ('MAIN_LOCAL_ORDER','POS_ORDER') BEGIN "
    "INSERT INTO local_unmarked_order_documents(kind,id) SELECT NEW.kind,NEW.id WHERE NOT EXISTS("
    "SELECT 1 FROM local_unmarked_order_documents WHERE kind=NEW.kind AND id=NEW.id); END",
    "CREATE TRIGGER unmarked_order_document_change AFTER UPDATE OF kind,id,raw_json ON local_documents "
    "WHEN NEW.kind IN ('MAIN_LOCAL_ORDER','POS_ORDER') BEGIN "
    "INSERT INTO local_unmarked_order_documents(kind,id) SELECT NEW.kind,NEW.id WHERE NOT EXISTS("
    "SELECT 1 FROM local_unmarked_order_documents WHERE kind=NEW.kind AND id=NEW.id); END",
    "CREATE TRIGGER unmarked_order_row AFTER INSERT ON local_replica_rows "
    "WHEN NEW.kind IN ('pos.pos_orders','pos.orders') BEGIN "
    "INSERT INTO local_unmarked_order_rows(checkpoint_id,kind,record_key) "
    "SELECT NEW.checkpoint_id,NEW.kind,NEW.record_key WHERE NOT EXISTS(SELECT 1 FROM local_unmarked_order_rows "
    "WHERE checkpoint_id=NEW.checkpoint_id AND kind=NEW.kind AND record_key=NEW.record_key); END",
    "INSERT INTO local_unmarked_order_documents(kind,id) "
    "SELECT kind,id FROM local_documents WHERE kind IN ('MAIN_LOCAL_ORDER','POS_ORDER')",
    "INSERT INTO local_unmarked_order_rows(checkpoint_id,kind,record_key) "
    "SELECT checkpoint_id,kind,record_key FROM local_replica_rows WHERE kind IN ('pos.pos_orders','pos.orders') "
    "AND checkpoint_id=(SELECT checkpoint_id FROM main_metadata WHERE id=1)",
};

// What the Main's own reports read of each order document, kept beside it by
// triggers in the same statement that writes it, so that a report reads the
// orders of its days in one pass over their rows instead of decoding every
// document. A value the reports read only when it is text is kept only when it
// is text; `problem` names the first check a document fails. Rows are found by
// business day; those the reports must look at whatever the date (every
// problem but order_id) have the day ''. An upgraded file fills it from the
// documents it holds.
//
// Lots are found by the expiry date their row gives, for the expiration report.
constexpr std::string_view version28[] = {
    "CREATE TABLE local_report_orders(kind TEXT NOT NULL,day TEXT NOT NULL,id TEXT NOT NULL,problem TEXT,status,"
    "receipt INTEGER NOT NULL,order_id TEXT,order_type TEXT,grand_total TEXT,tax_total TEXT,discount_total TEXT,"
    "delivery_fee TEXT,payments TEXT,cost_pairs TEXT,PRIMARY KEY(kind,id))",
    "CREATE INDEX local_report_orders_day ON local_report_orders(kind,day)",
    "CREATE VIEW local_report_order_view AS SELECT kind,coalesce(business_date,'') AS day,id,problem,status,receipt,"
    "order_id,order_type,grand_total,tax_total,discount_total,delivery_fee,payments,cost_pairs FROM (SELECT kind,id,"
    "CASE WHEN NOT readable THEN 'document' "
    "WHEN kind='POS_ORDER' THEN iif(json_type(d,'$.business_date')='text',NULL,'business_date') "
    "WHEN commercial IS NOT 'text' THEN 'commercial' "
    "WHEN o IS NULL AND NOT json_valid(d->>'$.commercial') THEN 'json' "
    "WHEN json_type(o) IS NOT 'object' THEN 'order' "
    "WHEN json_type(o,'$.business_date') IS NOT 'text' THEN 'business_date' "
    "WHEN json_type(d,'$.order_id') IS NOT 'text' THEN 'order_id' END AS problem,"
    "d->>'$.status' AS status,json_type(d,'$.receipt') IS 'object' AS receipt,"
    "CASE WHEN kind='POS_ORDER' THEN iif(json_type(d,'$.business_date')='text',d->>'$.business_date',NULL) "
    "WHEN json_type(o,'$.business_date')='text' THEN o->>'$.business_date' END AS business_date,"
    "CASE WHEN kind='POS_ORDER' THEN iif(json_type(d,'$.id')='text',d->>'$.id',NULL) "
    "WHEN json_type(d,'$.order_id')='text' THEN d->>'$.order_id' END AS order_id,"
    "iif(json_type(o,'$.order_type')='text',o->>'$.order_type',NULL) AS order_type,"
    "iif(json_type(o,'$.grand_total')='text',o->>'$.grand_total',NULL) AS grand_total,"
    "iif(json_type(o,'$.tax_total')='text',o->>'$.tax_total',NULL) AS tax_total,"
    "iif(json_type(o,'$.discount_total')='text',o->>'$.discount_total',NULL) AS discount_total,"
    "iif(json_type(o,'$.delivery_fee')='object' AND json_type(o,'$.delivery_fee.price')='text',"
    "o->>'$.delivery_fee.price',NULL) AS delivery_fee,"
    "iif(json_type(d,'$.receipt')='object' AND json_type(d,'$.receipt.payments')='array',"
    "d->'$.receipt.payments',NULL) AS payments,"
    "(SELECT json_group_array(json_array(a.value->'$.base_unit_quantity',a.value->'$.unit_cost_snapshot')) "
    "FROM json_each(d,'$.allocations') a WHERE json_type(d,'$.allocations')='array') AS cost_pairs "
    "FROM (SELECT kind,id,readable,d,json_type(d,'$.commercial') AS commercial,"
    "CASE WHEN kind='MAIN_LOCAL_ORDER' AND json_type(d,'$.commercial')='text' AND json_valid(d->>'$.commercial') "
    "THEN (d->>'$.commercial')->'$.order' END AS o "
    "FROM (SELECT kind,id,readable,iif(readable,raw_json,'{}') AS d "
    "FROM (SELECT kind,id,raw_json,CASE WHEN json_valid(raw_json) THEN json_type(raw_json)='object' ELSE 0 END "
    "AS readable FROM local_documents WHERE kind IN ('MAIN_LOCAL_ORDER','POS_ORDER')))))",
    "CREATE TRIGGER report_order_document AFTER INSERT ON local_documents "
    "WHEN NEW.kind IN ('MAIN_LOCAL_ORDER','POS_ORDER') BEGIN "
    "INSERT OR REPLACE INTO local_report_orders SELECT * FROM local_report_order_view "
    "WHERE kind=NEW.kind AND id=NEW.id; END",
    "CREATE TRIGGER report_order_document_change AFTER UPDATE OF kind,id,raw_json ON local_documents "
    "WHEN OLD.kind IN ('MAIN_LOCAL_ORDER','POS_ORDER') OR NEW.kind IN ('MAIN_LOCAL_ORDER','POS_ORDER') BEGIN "
    "DELETE FROM local_report_orders WHERE kind=OLD.kind AND id=OLD.id; "
    "INSERT OR REPLACE INTO local_report_orders SELECT * FROM local_report_order_view "
    "WHERE kind=NEW.kind AND id=NEW.id; END",
    "CREATE TRIGGER report_order_document_removal AFTER DELETE ON local_documents "
    "WHEN OLD.kind IN ('MAIN_LOCAL_ORDER','POS_ORDER') BEGIN "
    "DELETE FROM local_report_orders WHERE kind=OLD.kind AND id=OLD.id; END",
    "INSERT INTO local_report_orders SELECT * FROM local_report_order_view",
    "CREATE INDEX local_replica_rows_expiry ON "
    "local_replica_rows(checkpoint_id,json_extract(raw_json,'$.effective_expiry_date')) "
    "WHERE kind='inventory.inventory_lots'",
};

// An expiry window's lots are read out of the index alone: it holds the rows
// themselves in expiry order, so a window spread over the whole lot table reads
// only its own entries instead of every page of the table.
constexpr std::string_view version29[] = {
    "DROP INDEX local_replica_rows_expiry",
    "CREATE INDEX local_replica_rows_expiring ON "
    "local_replica_rows(checkpoint_id,json_extract(raw_json,'$.effective_expiry_date'),record_key,raw_json) "
    "WHERE kind='inventory.inventory_lots'",
};

// What the paid returns page lists of each order document it may show, kept
// beside it by triggers in the statement that writes it, so that the page lists
// every returnable sale from these rows instead of decoding every document and
// its approval command. Rows are kept for the three statuses the page reads and
// for documents it cannot read; `problem` names the first check a document
// fails, so that the page decodes that one alone and fails as it would. A value
// is kept only when it is text. `approval_kept` tells whether the approval
// command's result is stored: results are never changed or removed and each
// names an outbox envelope that is never removed either, so it is set when the
// document or the result is written. An upgraded file fills it from the
// documents it holds.
constexpr std::string_view version30[] = {
    "CREATE TABLE local_return_orders(document_rowid INTEGER PRIMARY KEY,id TEXT NOT NULL UNIQUE,status TEXT,"
    "problem TEXT,approval_actor TEXT,approval_request_id TEXT,approval_kept INTEGER NOT NULL,"
    "receipt_order INTEGER NOT NULL,order_number TEXT,business_date TEXT)",
    "CREATE INDEX local_return_orders_approval ON local_return_orders(approval_actor,approval_request_id)",
    "CREATE VIEW local_return_order_view AS SELECT document_rowid,id,status,problem,approval_actor,"
    "approval_request_id,EXISTS(SELECT 1 FROM local_requests r WHERE r.actor_key=approval_actor AND "
    "r.request_id=approval_request_id) AS approval_kept,receipt_order,order_number,business_date FROM ("
    "SELECT document_rowid,id,status,"
    "CASE WHEN NOT readable THEN 'document' "
    "WHEN json_type(d,'$.receipt') IS NOT 'object' THEN 'receipt' "
    "WHEN json_type(d,'$.approval_actor') IS NOT 'text' THEN 'approval_actor' "
    "WHEN json_type(d,'$.approval_request_id') IS NOT 'text' THEN 'approval_request_id' END AS problem,"
    "iif(json_type(d,'$.approval_actor')='text',d->>'$.approval_actor',NULL) AS approval_actor,"
    "iif(json_type(d,'$.approval_request_id')='text',d->>'$.approval_request_id',NULL) AS approval_request_id,"
    "json_type(d,'$.receipt.order') IS 'object' AS receipt_order,"
    "iif(json_type(d,'$.receipt.order.order_number')='text',d->>'$.receipt.order.order_number',NULL) "
    "AS order_number,"
    "iif(json_type(d,'$.receipt.order.business_date')='text',d->>'$.receipt.order.business_date',NULL) "
    "AS business_date "
    "FROM (SELECT document_rowid,id,readable,d,iif(json_type(d,'$.status')='text',d->>'$.status',NULL) AS status "
    "FROM (SELECT document_rowid,id,readable,iif(readable,raw_json,'{}') AS d "
    "FROM (SELECT rowid AS document_rowid,id,raw_json,"
    "CASE WHEN json_valid(raw_json) THEN json_type(raw_json)='object' ELSE 0 END AS readable "
    "FROM local_documents WHERE kind='MAIN_LOCAL_ORDER'))) "
    "WHERE NOT readable OR status IN ('CLOSED','RETURNED_PARTIALLY','RETURNED_FULLY'))",
    "CREATE TRIGGER return_order_document AFTER INSERT ON local_documents WHEN NEW.kind='MAIN_LOCAL_ORDER' BEGIN "
    "INSERT OR REPLACE INTO local_return_orders SELECT * FROM local_return_order_view "
    "WHERE id=NEW.id AND document_rowid=NEW.rowid; END",
    "CREATE TRIGGER return_order_document_change AFTER UPDATE OF kind,id,raw_json ON local_documents "
    "WHEN OLD.kind='MAIN_LOCAL_ORDER' OR NEW.kind='MAIN_LOCAL_ORDER' BEGIN "
    "DELETE FROM local_return_orders WHERE document_rowid=OLD.rowid; "
    "INSERT OR REPLACE INTO local_return_orders SELECT * FROM local_return_order_view "
    "WHERE id=NEW.id AND document_rowid=NEW.rowid; END",
    "CREATE TRIGGER return_order_document_removal AFTER DELETE ON local_documents "
    "WHEN OLD.kind='MAIN_LOCAL_ORDER' BEGIN "
    "DELETE FROM local_return_orders WHERE document_rowid=OLD.rowid; END",
    "CREATE TRIGGER return_order_approval AFTER INSERT ON local_requests BEGIN "
    "UPDATE local_return_orders SET approval_kept=1 "
    "WHERE approval_actor=NEW.actor_key AND approval_request_id=NEW.request_id; END",
    "INSERT INTO local_return_orders SELECT * FROM local_return_order_view",
};

// Which of a part's two tables is live, so that a swap writes a row instead
// of renaming tables; a part without a row is live in its plain tables, as
// every earlier file's parts are.
constexpr std::string_view version31[] = {
    "CREATE TABLE local_medical_live_slots(part TEXT PRIMARY KEY,slot INTEGER NOT NULL CHECK(slot IN (0,1)))",
};

// A transfer's receipts are found by the transfer they receive, so that
// checking a receipt against the earlier ones of its transfer reads those
// alone instead of decoding every receipt document.
constexpr std::string_view version32[] = {
    "CREATE INDEX local_documents_transfer_receipts ON local_documents("
    "json_extract(raw_json,'$.stock_transfer_id')) WHERE kind='MAIN_LOCAL_TRANSFER_RECEIPT'",
};

// What the counter choices take from the catalogue, kept beside it, and a
// count of the writes of everything they are made from: the kept rows stand
// for the catalogue only while the count is the one they were made at. Lots
// and orders move the stock figures only, which are made at every open.
constexpr std::string_view version33[] = {
    "CREATE TABLE local_counter_choices(place INTEGER PRIMARY KEY,stock_id TEXT NOT NULL,unit_id TEXT NOT NULL,"
    "name TEXT NOT NULL,name_ar TEXT,unit TEXT NOT NULL,unit_name TEXT,price TEXT NOT NULL,codes TEXT NOT NULL,"
    "batch TEXT,factor TEXT NOT NULL,storage_place TEXT,product_id TEXT,local_product_id TEXT,lot_percent TEXT)",
    // Its one row comes with the first write counted or the first rows kept, so an upgrade adds no row;
    // added only where missing, as a statement's own conflict policy would overrule the trigger's.
    "CREATE TABLE local_counter_choice_state(id INTEGER PRIMARY KEY CHECK(id=1),writes INTEGER NOT NULL,"
    "format INTEGER,made_writes INTEGER,made_at TEXT)",
#define TOVERA_CHOICE_WRITES(name, event, table, when)                                                   \
    "CREATE TRIGGER counter_choice_" name " AFTER " event " ON " table " " when " BEGIN "                  \
    "INSERT INTO local_counter_choice_state(id,writes) SELECT 1,0 "                                     \
    "WHERE NOT EXISTS (SELECT 1 FROM local_counter_choice_state WHERE id=1); "                          \
    "UPDATE local_counter_choice_state SET writes=writes+1 WHERE id=1; END"
    TOVERA_CHOICE_WRITES("replica_insert", "INSERT", "local_replica_rows", "WHEN NEW.kind<>'inventory.inventory_lots'"),
    TOVERA_CHOICE_WRITES("replica_update", "UPDATE", "local_replica_rows",
                         "WHEN OLD.kind<>'inventory.inventory_lots' OR NEW.kind<>'inventory.inventory_lots'"),
    TOVERA_CHOICE_WRITES("replica_delete", "DELETE", "local_replica_rows", "WHEN OLD.kind<>'inventory.inventory_lots'"),
    TOVERA_CHOICE_WRITES("catalogue_insert", "INSERT", "local_catalogue_rows",
                         "WHEN NEW.kind<>'inventory.inventory_lots'"),
    TOVERA_CHOICE_WRITES("catalogue_update", "UPDATE", "local_catalogue_rows",
                         "WHEN OLD.kind<>'inventory.inventory_lots' OR NEW.kind<>'inventory.inventory_lots'"),
    TOVERA_CHOICE_WRITES("catalogue_delete", "DELETE", "local_catalogue_rows",
                         "WHEN OLD.kind<>'inventory.inventory_lots'"),
    TOVERA_CHOICE_WRITES("document_insert", "INSERT", "local_documents",
                         "WHEN NEW.kind NOT IN ('MAIN_LOCAL_ORDER','MAIN_ORDER_INSURANCE_PRICE','MAIN_LOYALTY_ORDER',"
                         "'MAIN_LAN_PREPARED_ACTION')"),
    TOVERA_CHOICE_WRITES("document_update", "UPDATE", "local_documents",
                         "WHEN OLD.kind NOT IN ('MAIN_LOCAL_ORDER','MAIN_ORDER_INSURANCE_PRICE','MAIN_LOYALTY_ORDER',"
                         "'MAIN_LAN_PREPARED_ACTION') OR NEW.kind NOT IN ('MAIN_LOCAL_ORDER',"
                         "'MAIN_ORDER_INSURANCE_PRICE','MAIN_LOYALTY_ORDER','MAIN_LAN_PREPARED_ACTION')"),
    TOVERA_CHOICE_WRITES("document_delete", "DELETE", "local_documents",
                         "WHEN OLD.kind NOT IN ('MAIN_LOCAL_ORDER','MAIN_ORDER_INSURANCE_PRICE','MAIN_LOYALTY_ORDER',"
                         "'MAIN_LAN_PREPARED_ACTION')"),
    TOVERA_CHOICE_WRITES("initialization_insert", "INSERT", "local_initialization_items", ""),
    TOVERA_CHOICE_WRITES("initialization_update", "UPDATE", "local_initialization_items", ""),
    TOVERA_CHOICE_WRITES("initialization_delete", "DELETE", "local_initialization_items", ""),
    TOVERA_CHOICE_WRITES("receipt_insert", "INSERT", "local_receipt_metadata", ""),
    TOVERA_CHOICE_WRITES("receipt_update", "UPDATE", "local_receipt_metadata", ""),
    TOVERA_CHOICE_WRITES("receipt_delete", "DELETE", "local_receipt_metadata", ""),
    TOVERA_CHOICE_WRITES("installation_insert", "INSERT", "local_checkpoint_installations", ""),
    TOVERA_CHOICE_WRITES("installation_update", "UPDATE", "local_checkpoint_installations", ""),
    TOVERA_CHOICE_WRITES("installation_delete", "DELETE", "local_checkpoint_installations", ""),
    TOVERA_CHOICE_WRITES("catalogue_state", "UPDATE", "local_catalogue_state", "WHEN OLD.cursor IS NOT NEW.cursor"),
    TOVERA_CHOICE_WRITES("checkpoint", "UPDATE", "main_metadata",
                         "WHEN OLD.checkpoint_id IS NOT NEW.checkpoint_id OR "
                         "OLD.incorporated_sequence IS NOT NEW.incorporated_sequence"),
#undef TOVERA_CHOICE_WRITES
};

// Position stands for version: the list of version n lies at index n-1, so the order here must not
// change and a new list goes at the end. The array's size is mainSchemaVersion, so a new version
// needs both the new list and the raised constant. A list too many does not compile, but a
// constant raised without its list does: the last element is then an empty span, and that version
// would run no statements. Each span takes its length from its own array, so lists of one
// statement and of many fit together.
constexpr std::array<std::span<const std::string_view>, mainSchemaVersion> versions = {
    version1,  version2,  version3,  version4,  version5,  version6,  version7,  version8,
    version9,  version10, version11, version12, version13, version14, version15, version16,
    version17, version18, version19, version20, version21, version22, version23, version24,
    version25, version26, version27, version28, version29, version30, version31, version32,
    version33,
};

}  // namespace

// Answers the statements of one version alone, not of all versions up to it. To bring a file from
// version 20 to version 23, the caller asks for 21, 22 and 23 and runs each list from front to
// back. The span points into constant data that lasts as long as the program, so it may be kept
// and nothing has to be freed. Each element is one whole statement; the text of a trigger has
// semicolons inside its BEGIN and END, so it must not be split at them.
std::span<const std::string_view> mainSchemaStatements(int version) {
    // Version 0, as a file without any schema might be numbered, has no list and is refused along
    // with negative numbers and those above the newest. The test has to come before the lookup,
    // because operator[] of std::array does not check its index: 0 would become -1 and, once cast
    // to an unsigned type, a huge position.
    if (version < 1 || version > mainSchemaVersion) throw std::out_of_range("no such schema version");
    // Versions count from 1 and the array from 0, so version 1 reads index 0 and version 24 reads
    // index 23, which holds version24. The check above leaves a difference of at least 0, so the
    // cast to an unsigned index cannot wrap.
    return versions[static_cast<std::size_t>(version - 1)];
}

// Gives each count edit request without a stored answer an UNKNOWN outcome: of three requests with
// one answered, two get a row. It needs the tables of version9 and version12, and it stands
// outside the version12 list, so running that list does not run this and the caller must do it. It
// does not look for outcomes already there, so a second run adds the same rows again, and the
// trigger of version12 keeps them from being deleted. It belongs before new requests are stored,
// as one still waiting for its answer would match too.
const std::string_view legacyCountEditOutcomesStatement =
    "INSERT INTO local_count_editor_outcomes(request_id,state,detail) "
    "SELECT request_id,'UNKNOWN','Legacy unconfirmed attempt' FROM local_count_editor_requests "
    "WHERE raw_response IS NULL";

}  // namespace tovera
