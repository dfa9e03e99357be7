/*
 * Stores the shared values and emits a change signal after each setter that has one, without
 * comparing old and new values. The single-limit setters in the header pass the other two limits
 * through setLimits, so they fire limitsChanged as well.
 */
#include "records/main_state.h"

MainState::MainState(QObject* parent) : QObject(parent) {}

void MainState::setLimits(int titleMax, int descriptionMax, int keywordsMax) {
    m_TitleMax = titleMax;
    m_DescriptionMax = descriptionMax;
    m_KeywordsMax = keywordsMax;
    emit limitsChanged();
}

void MainState::setAPIKey(const QString& key) {
    m_APIKey = key;
}

void MainState::setAICounter(int counter) {
    m_AICounter = counter;
    emit AICounterChanged(counter);
}

void MainState::setAnnotationStyle(std::uint8_t fontSize, const QString& fontStyle, int fontColor) {
    m_AnnotationFontSize = fontSize;
    m_AnnotationFontStyle = fontStyle;
    m_AnnotationFontColor = fontColor;
}

void MainState::setFocusedRowColor(int color) {
    m_focusedRowColor = color;
    emit focusedRowColorChanged(color);
}
