#pragma once
#include <QWidget>

// A panel painted with a two-colour gradient and a caption drawn over it, used for headers and
// the status line.
class TGradient : public QWidget
{
    Q_OBJECT
public:
    enum FillDirection { LeftToRight, TopToBottom };

    explicit TGradient(QWidget *parent = nullptr);
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    void setColors(const QColor &first, const QColor &second);
    void setFillDirection(FillDirection direction);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QColor m_first;
    QColor m_second;
    bool m_ownColors = false;
    FillDirection m_direction = LeftToRight;
};
