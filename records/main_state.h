#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

// The stored text of the AI service's key when the user has set none.
inline constexpr const char* kNoAPIKey = "No";

// The main window's values that the other windows read and change: the text limits, the AI
// service's key and request counter, the batch summary's annotation style and the colour of
// the record grid's focused row. The program block owns the one object and hands it to every
// window; a window that shows one of the values on its own controls does so in its own slot,
// on the value's change signal, so that no window writes another window's controls. The key
// and the annotation style have no signal, as no window keeps them on show: the tagger reads
// the key when it is shown, the Settings window the style when it is shown, and the batch
// summary's style button when it is pressed.
//
// Each value the design names keeps that spelling in all of its names here: AICounter(),
// setAICounter, AICounterChanged, m_AICounter.
class MainState : public QObject {
    Q_OBJECT
public:
    // The focused row's colour until the Settings window sets another: the platform's colour
    // value, red in the lowest 8 bits.
    static constexpr int kDefaultFocusedRowColor = 14081998;

    explicit MainState(QObject* parent = nullptr);

    // The text limits: title characters, description characters and the number of keywords.
    int TitleMax() const { return m_TitleMax; }
    int DescriptionMax() const { return m_DescriptionMax; }
    int KeywordsMax() const { return m_KeywordsMax; }
    void setLimits(int titleMax, int descriptionMax, int keywordsMax);
    void setTitleMax(int titleMax) { setLimits(titleMax, m_DescriptionMax, m_KeywordsMax); }
    void setDescriptionMax(int descriptionMax) {
        setLimits(m_TitleMax, descriptionMax, m_KeywordsMax);
    }
    void setKeywordsMax(int keywordsMax) { setLimits(m_TitleMax, m_DescriptionMax, keywordsMax); }

    // The AI service's key as the settings file keeps it: kNoAPIKey when none is set.
    const QString& APIKey() const { return m_APIKey; }
    void setAPIKey(const QString& key);

    // Successful requests to the AI service.
    int AICounter() const { return m_AICounter; }
    void setAICounter(int counter);

    // The annotation style of the batch summary; the colour is the platform's colour value.
    std::uint8_t AnnotationFontSize() const { return m_AnnotationFontSize; }
    const QString& AnnotationFontStyle() const { return m_AnnotationFontStyle; }
    int AnnotationFontColor() const { return m_AnnotationFontColor; }
    void setAnnotationStyle(std::uint8_t fontSize, const QString& fontStyle, int fontColor);
    void setAnnotationFontSize(std::uint8_t fontSize) {
        setAnnotationStyle(fontSize, m_AnnotationFontStyle, m_AnnotationFontColor);
    }
    void setAnnotationFontStyle(const QString& fontStyle) {
        setAnnotationStyle(m_AnnotationFontSize, fontStyle, m_AnnotationFontColor);
    }
    void setAnnotationFontColor(int fontColor) {
        setAnnotationStyle(m_AnnotationFontSize, m_AnnotationFontStyle, fontColor);
    }

    // The highlight of the record grid's focused row, as a platform colour value.
    int focusedRowColor() const { return m_focusedRowColor; }
    void setFocusedRowColor(int color);

signals:
    // Each follows its setter, also when the value stayed the same: a value set again is shown
    // again (Apply in the Settings window relabels the counters whatever they showed).
    void limitsChanged();
    void AICounterChanged(int counter);
    void focusedRowColorChanged(int color);

private:
    int m_TitleMax = 0;
    int m_DescriptionMax = 0;
    int m_KeywordsMax = 0;
    QString m_APIKey;
    int m_AICounter = 0;
    std::uint8_t m_AnnotationFontSize = 0;
    QString m_AnnotationFontStyle;
    int m_AnnotationFontColor = 0;
    int m_focusedRowColor = kDefaultFocusedRowColor;
};
