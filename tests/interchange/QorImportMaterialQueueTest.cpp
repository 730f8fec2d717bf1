#include "interchange/import/QorImportMaterialQueue.h"

#include "InterchangeTestSupport.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorWorld.h"

#include <gtest/gtest.h>

namespace {

using interchange_test::ImportFixture;

class QorImportMaterialQueueTest : public ImportFixture {
protected:
    QorImportMaterialQueueTest() { InstallMaterials(true); }
    static QorImportScene::MaterialLines Lines(const char* name) {
        QorImportScene::MaterialLines lines;
        lines.name = QorString(name);
        return lines;
    }
    int32_t SceneAnswer(const char* name) const { return QorImportScene(World(), nullptr).FindMaterialId(name); }
};

// A name no held line makes is answered by the scene at once; a name the lines make gets a token,
// the same one until more lines that make it are held, and each token is answered as the scene
// answers once the lines before it have run.
TEST_F(QorImportMaterialQueueTest, ANameWaitsForTheLinesOnlyWhenTheyMakeIt) {
    const int32_t old = global.GetResourceManager().Add(
        new QorResource(QorResource::kMaterial, QorString("Old"), nullptr, -1, nullptr));
    QorWorld staging(nullptr);
    QorImportMaterialQueue queue(&staging, &global.GetResourceManager());
    EXPECT_EQ(QorImportMaterialQueue::For(&staging), &queue);
    EXPECT_EQ(QorImportMaterialQueue::For(World()), nullptr);

    EXPECT_EQ(queue.Token("Old"), old);
    EXPECT_EQ(queue.Token("Missing"), -1);
    EXPECT_EQ(queue.Token("New"), -1);
    EXPECT_FALSE(queue.IsNameTaken("New"));

    queue.Add(Lines("New"));
    EXPECT_TRUE(queue.IsNameTaken("New"));
    const int32_t fresh = queue.Token("New");
    EXPECT_TRUE(queue.IsToken(fresh));
    EXPECT_EQ(queue.Token("New"), fresh);
    EXPECT_EQ(queue.Token("Old"), old);

    queue.Add(Lines("Old"));
    const int32_t remade = queue.Token("Old");
    EXPECT_TRUE(queue.IsToken(remade));
    EXPECT_NE(remade, fresh);
    queue.Add(Lines("Other"));
    EXPECT_EQ(queue.Token("New"), fresh + 2);

    QorImportScene steps(World(), &global.GetScriptManager());
    queue.Run(steps);
    EXPECT_NE(queue.Resolve(fresh), -1);
    EXPECT_EQ(queue.Resolve(fresh), SceneAnswer("New"));
    EXPECT_EQ(queue.Resolve(fresh + 2), SceneAnswer("New"));
    EXPECT_EQ(queue.Resolve(remade), SceneAnswer("Old"));
    EXPECT_EQ(queue.Resolve(old), old);
    EXPECT_EQ(queue.Resolve(-1), -1);
}

// Into a new scene, which is not there while the import builds, every name waits for the lines.
TEST_F(QorImportMaterialQueueTest, IntoANewSceneEveryNameWaits) {
    global.GetResourceManager().Add(new QorResource(QorResource::kMaterial, QorString("Old"), nullptr, -1, nullptr));
    QorWorld staging(nullptr);
    QorImportMaterialQueue queue(&staging, nullptr);
    const int32_t token = queue.Token("Old");
    EXPECT_TRUE(queue.IsToken(token));
    EXPECT_FALSE(queue.IsNameTaken("Old"));
    global.GetResourceManager().Clear();
    QorImportScene steps(World(), &global.GetScriptManager());
    queue.Run(steps);
    EXPECT_EQ(queue.Resolve(token), -1);
}

} // namespace
