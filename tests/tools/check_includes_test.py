#!/usr/bin/env python3
"""tools/check-includes against small source trees: a tree that keeps every
edge passes, and each rule refuses a tree with one include that breaks it."""
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "tools" / "check-includes"

# One file per layer and folder, each including only what it may.
GOOD_TREE = {
    "protocol/core/json.h": "#include <string>\n",
    "protocol/sync/feed.h": '#include "protocol/core/json.h"\n',
    "protocol/full_sync/checkpoint.h": '#include "protocol/core/json.h"\n#include "protocol/sync/feed.h"\n',
    "entry/app_entry.h": "#include <QtGlobal>\n",
    "platform/clock.h": '#include <QObject>\n#include "protocol/core/json.h"\n',
    "platform/desktop/file_dialog.h": '#include <QWidget>\n#include "platform/clock.h"\n',
    "transport/client.h": '#include <QNetworkReply>\n#include "protocol/sync/feed.h"\n',
    "main_runtime/storage/main_storage.h": '#include "platform/clock.h"\n',
    "main_runtime/data/local_documents.h": '#include "main_runtime/storage/main_storage.h"\n'
                                           '// joins local_cloud_receipts\n',
    "main_runtime/write/branch_writer.h": '#include "main_runtime/data/local_documents.h"\n',
    "main_runtime/sync/feed_router.h": '#include "main_runtime/write/branch_writer.h"\n',
    "main_runtime/full_sync/checkpoint_store.h": '#include "main_runtime/sync/feed_router.h"\n',
    "main_runtime/credit/credit_math.h": '#include "main_runtime/sync/feed_router.h"\n',
    "main_runtime/sales/order_service.h": '#include "main_runtime/full_sync/checkpoint_store.h"\n'
                                          '#include "main_runtime/credit/credit_math.h"\n',
    "main_runtime/runtime/main_runtime.h": '#include "main_runtime/sales/order_service.h"\n'
                                           '#include "transport/client.h"\n',
    "build_settings/build_configuration.h": "",
    "ui/look.h": '#include <QWidget>\n#include "platform/desktop/file_dialog.h"\n#include "transport/client.h"\n',
    "updates/update_button.h": '#include "ui/look.h"\n#include "build_settings/build_configuration.h"\n',
    "router/router.h": '#include "ui/look.h"\n',
    "frames/main_frame.h": '#include "router/router.h"\n#include "updates/update_button.h"\n'
                           '#include "main_runtime/runtime/main_runtime.h"\n',
    "features/accounting/common/money_text.h": '#include "ui/look.h"\n',
    "features/accounting/common/page_spec.h": '#include "features/accounting/common/money_text.h"\n',
    "features/accounting/settings/settings_parts.h": '#include "features/accounting/common/page_spec.h"\n',
    "features/accounting/expenses/expenses_parts.h": '#include "features/accounting/settings/settings_parts.h"\n',
    "features/accounting/shell/accounting_routes.cpp": '#include "features/accounting/expenses/expenses_parts.h"\n'
                                                      '#include "features/accounting/settings/settings_parts.h"\n'
                                                      '#include "features/accounting/common/page_spec.h"\n',
    "features/printing/receipt.h": '#include "features/accounting/common/money_text.h"\n',
    "features/main/main_screen.h": '#include "features/printing/receipt.h"\n'
                                   '#include "features/accounting/common/money_text.h"\n#include "frames/main_frame.h"\n',
    "features/scanning/scanner.h": '#include "ui/look.h"\n#include "main_runtime/runtime/main_runtime.h"\n',
    "app/tovera_app.cpp": '#include "features/main/main_screen.h"\n#include "features/scanning/scanner.h"\n'
                          '#include "entry/app_entry.h"\n',
    "host/main.cpp": '#include "entry/app_entry.h"\n#include "platform/desktop/file_dialog.h"\n',
}

# (the rule, the file added to the good tree, its text, what the check says)
BAD_INCLUDES = [
    ("src includes the local cloud", "app/tovera_app.cpp", '#include <local_cloud/local_cloud.h>\n',
     'names "local_cloud/": only tools/ knows the local cloud'),
    ("src names the local cloud in its build", "app/CMakeLists.txt", "if(TOVERA_LOCAL_CLOUD)\nendif()\n",
     'names "TOVERA_LOCAL_CLOUD": only tools/ knows the local cloud'),
    ("protocol file loose at the root", "protocol/loose.h", "", "every protocol file lives in a domain folder"),
    ("protocol folder without edges", "protocol/novel/record.h", "", "protocol/novel has no edges"),
    ("Qt header in protocol", "protocol/core/text.h", "#include <QString>\n", "Qt header <QString>"),
    ("protocol include not written from src/", "protocol/core/text.h", '#include "json.h"\n',
     "includes are written from src/"),
    ("protocol includes another layer", "protocol/core/text.h", '#include "transport/client.h"\n',
     "the protocol layer includes no other layer"),
    ("protocol folder includes one it may not", "protocol/core/text.h", '#include "protocol/sync/feed.h"\n',
     "protocol/core may include no other folder"),
    ("Widgets header in an engine layer", "main_runtime/runtime/status.h", "#include <QWidget>\n",
     "Widgets header <QWidget> in the main_runtime layer"),
    ("main_runtime file loose at the root", "main_runtime/loose.h", "", "every main_runtime file lives in a folder"),
    ("main_runtime folder without edges", "main_runtime/novel/owner.h", "", "main_runtime/novel has no edges"),
    ("storage includes the write path", "main_runtime/storage/schema.h",
     '#include "main_runtime/write/branch_writer.h"\n', "main_runtime/storage may include no other folder"),
    ("write path includes sync", "main_runtime/write/lease.h", '#include "main_runtime/sync/feed_router.h"\n',
     "main_runtime/write may include data, storage"),
    ("sync includes a domain", "main_runtime/sync/owners.h", '#include "main_runtime/sales/order_service.h"\n',
     "main_runtime/sync may include catalogue, data, storage, write"),
    ("full_sync includes a domain", "main_runtime/full_sync/snapshots.h",
     '#include "main_runtime/credit/credit_math.h"\n', "main_runtime/full_sync may include"),
    ("a domain includes the runtime", "main_runtime/sales/order_closure.h",
     '#include "main_runtime/runtime/main_runtime.h"\n', "main_runtime/sales may include"),
    ("a domain includes one off its edges", "main_runtime/credit/credit_refresh.h",
     '#include "main_runtime/transfers/source_effect.h"\n', "main_runtime/credit may include"),
    ("engine include not written from src/", "transport/cloud.h", '#include "client.h"\n',
     "includes are written from src/"),
    ("engine layer includes the design kit", "main_runtime/runtime/status.h", '#include "ui/look.h"\n',
     "the main_runtime layer includes nothing of ui/"),
    ("engine layer includes a feature", "platform/printer.h", '#include "features/printing/receipt.h"\n',
     "the platform layer includes nothing of features/"),
    ("the clients include the Main's engine", "transport/lan_client.h",
     '#include "main_runtime/runtime/main_runtime.h"\n', "the transport layer may include no other engine layer"),
    ("the clients include the platform", "transport/lan_client.h", '#include "platform/clock.h"\n',
     "the transport layer may include no other engine layer"),
    ("the platform includes the clients", "platform/printer.h", '#include "transport/client.h"\n',
     "the platform layer may include no other engine layer"),
    ("engine layer includes the build settings", "transport/origin.h",
     '#include "build_settings/build_configuration.h"\n', "the transport layer includes nothing of build_settings/"),
    ("design kit includes the router", "ui/page.h", '#include "router/router.h"\n', "ui/ may include no other folder"),
    ("design kit includes the updates", "ui/page.h", '#include "updates/update_button.h"\n',
     "ui/ may include no other folder"),
    ("design kit includes the frames", "ui/page.h", '#include "frames/main_frame.h"\n',
     "ui/ may include no other folder"),
    ("design kit includes a feature", "ui/page.h", '#include "features/main/main_screen.h"\n',
     "ui/ may include no other folder"),
    ("design kit includes the app", "ui/page.h", '#include "app/tovera_app.h"\n', "ui/ may include no other folder"),
    ("update engine includes the app", "updates/update_settings.cpp", '#include "app/build_configuration.h"\n',
     "updates/ may include build_settings, ui of the screen layers"),
    ("router includes the updates", "router/router_view.h", '#include "updates/update_button.h"\n',
     "router/ may include ui of the screen layers"),
    ("frames include a feature", "frames/sidebar.h", '#include "features/main/main_screen.h"\n',
     "frames/ may include build_settings, router, ui, updates of the screen layers"),
    ("feature includes the app", "features/main/main_page.h", '#include "app/tovera_app.h"\n',
     "features/ may include"),
    ("feature includes an area off its edges", "features/scanning/scan_page.h",
     '#include "features/main/main_screen.h"\n', "features/scanning may include no other folder"),
    ("feature includes an area below it backwards", "features/accounting/journal/ledger.h",
     '#include "features/printing/receipt.h"\n', "features/accounting may include no other folder"),
    ("accounting file loose in the accounting folder", "features/accounting/loose.h", "",
     "every accounting file lives in the kit, an area or the shell"),
    ("accounting folder without edges", "features/accounting/novel/page.h", "",
     "features/accounting/novel has no edges"),
    ("the accounting kit includes an area", "features/accounting/common/scope.cpp",
     '#include "features/accounting/settings/settings_parts.h"\n',
     "features/accounting/common may include no other folder"),
    ("the accounting kit includes the shell", "features/accounting/common/scope.cpp",
     '#include "features/accounting/shell/accounting_frame.h"\n',
     "features/accounting/common may include no other folder"),
    ("an accounting area includes the shell", "features/accounting/settings/settings_page.h",
     '#include "features/accounting/shell/accounting_frame.h"\n', "features/accounting/settings may include"),
    ("an accounting area includes one off its edges", "features/accounting/expenses/expense_screen.h",
     '#include "features/accounting/suppliers/supplier_tiles.h"\n', "features/accounting/expenses may include"),
    ("an accounting edge is not followed further", "features/accounting/expenses/expense_screen.h",
     '#include "features/accounting/assets/asset_form.h"\n', "features/accounting/expenses may include"),
    ("feature file loose at the root", "features/loose.h", "", "every feature file lives in an area folder"),
    ("feature area without edges", "features/novel/screen.h", "", "features/novel has no edges"),
    ("screen include not written from src/", "frames/top_bar.h", '#include "main_frame.h"\n',
     "includes are written from src/"),
    ("app includes the host", "app/app_entry.cpp", '#include "host/main.h"\n', "app/ may include"),
]


def write_tree(root, files):
    for relative, text in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckIncludesTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.base = Path(folder.name)
        # A Qt of three Widgets headers, so the check reads no installed Qt.
        widgets = self.base / "qt" / "QtWidgets"
        widgets.mkdir(parents=True)
        for name in ("QWidget", "QLabel", "qwidget.h"):
            (widgets / name).write_text("")

    def check(self, files):
        root = Path(tempfile.mkdtemp(dir=self.base)) / "src"
        write_tree(root, files)
        env = dict(os.environ, TOVERA_QT_HEADERS=str(self.base / "qt"))
        return subprocess.run([sys.executable, str(CHECK), str(root)], env=env, capture_output=True, text=True)

    def test_a_tree_that_keeps_every_edge_passes(self):
        result = self.check(GOOD_TREE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")

    def test_each_rule_refuses_an_include_that_breaks_it(self):
        for rule, relative, text, said in BAD_INCLUDES:
            with self.subTest(rule):
                result = self.check({**GOOD_TREE, relative: text})
                self.assertEqual(result.returncode, 1, result.stderr)
                faults = result.stderr.splitlines()
                self.assertEqual(len(faults), 2, result.stderr)
                self.assertTrue(faults[0].startswith(f"src/{relative}"), faults[0])
                self.assertIn(said, faults[0])


if __name__ == "__main__":
    unittest.main()
