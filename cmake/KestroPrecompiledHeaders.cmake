# Precompiled headers, one set per layer, so a header of a higher layer never
# becomes visible to a lower one: the logic set has no Gui or Widgets, the UI
# set no test framework. Each set is compiled once, by the layer's first target,
# and reused by every other target of that layer.

# What every target of ours uses: the standard library, Qt Core and JSON.
set(KESTRO_BASE_PCH
    <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <string> <utility> <vector>
    <QByteArray> <QDateTime> <QDebug> <QHash> <QList> <QObject> <QPointer> <QSet> <QString> <QStringList>
    <QTimer> <nlohmann/json.hpp>)

set(KESTRO_LOGIC_PCH ${KESTRO_BASE_PCH}
    <QNetworkAccessManager> <QNetworkReply> <QSqlDatabase> <QSqlQuery> <qcoro/qcorotask.h>)

set(KESTRO_UI_PCH ${KESTRO_LOGIC_PCH}
    <QAbstractButton> <QApplication> <QColor> <QEvent> <QHBoxLayout> <QKeyEvent> <QLabel> <QMouseEvent>
    <QPainter> <QScrollArea> <QVBoxLayout> <QWidget>)

set(KESTRO_TEST_PCH ${KESTRO_UI_PCH} <gtest/gtest.h> <gmock/gmock.h>)

# `target` compiles the set of `layer` (BASE, LOGIC, UI or TEST) for the others.
function(kestro_precompile_headers target layer)
    target_precompile_headers(${target} PRIVATE ${KESTRO_${layer}_PCH})
endfunction()

# For a program whose sources declare no QObject: its moc unit is empty, and an
# empty unit would still spend a second loading the precompiled set.
function(kestro_moc_unit_without_pch target)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
